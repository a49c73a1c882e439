// What the harnesses share: an input split into the files it stands for, a scratch
// folder they are written to, the editor's screen on the memory backend with the
// modules its windows, images and messages need, and the check after every input
// that the editor gave back every memory block it took.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fkit {

// Parts of one input are separated by this line; a shipped file is one part.
constexpr std::string_view PartMark = "\n--vxpart--\n";
std::vector<std::string> Parts(const uint8_t* data, size_t size);  // at most 16 parts, the last one takes the rest

std::string ScratchFolder();                  // this process's folder under /tmp, real path
std::string Windows(const std::string& real); // the editor's form of a real path
void EmptyScratch();                          // everything below the scratch folder removed
// Writes bytes to the file at relative (folders made as needed) below the scratch
// folder; its Windows path.
std::string Put(const std::string& relative, std::string_view bytes);
// A file name an input may give for a file of its own: its last component, none
// when that is empty, "." or "..".
std::string OwnName(std::string_view name);

// The 640 x 480 x 32 screen with fonts, pictures, message boxes, status strip,
// blending tables, the image unit, compositor and effect host; made once.
void Screen();
// Queues lines of the memory backend's event script (a modal loop's answers).
void Queue(const std::vector<std::string>& lines);
// After each input: every image closed without questions, every window and message
// gone, the input queue empty; stops the run when a memory block is left in use.
void EndInput();

// A folder beside the scratch folder that lasts the whole run (libraries copied once).
std::string KeptFolder();
// Copies the file source to relative below the kept folder unless it is there;
// false when the source cannot be read.
bool KeepCopy(const std::string& source, const std::string& relative);

}  // namespace fkit
