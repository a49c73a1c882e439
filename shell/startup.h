// The program body, the exit sequence, fatal errors and run-time errors.
// MainProgram brings the editor up and runs it; it ends only by ending the
// program. ReportRuntimeError is the exit procedure: it runs whenever the
// program ends and reports a run-time error or a pending system error.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "gui/pstring.h"

// ---- values of the program body ----
extern PStr<10> BuildDate;             // "1999/09/16", shown by the Credits box
extern PStr<10> BuildTime;             // "09:28:05"
extern int32_t VideoSpeed;             // presents per second measured at start-up
extern uint8_t Exiting;                // 1 from the first step of the exit sequence
extern ShortString DisplayDriverName;  // "Windows native driver" once the display is up
extern LongString ProgramDirectory;    // the program file's directory, Windows form, trailing backslash, whole
extern int CommandLineArguments;       // arguments given after the program name

// ---- run-time error state, read by the exit procedure ----
extern uint16_t RunErrorCode;          // 0, or the run-time error that ends the program
extern uintptr_t RunErrorAddress;      // where it happened (the faulting address for 216)

// ---- procedures ----
void InitProgramDirectory();           // ProgramDirectory from the program's own path
void InitApplicationState();           // the application module's start values
void OpenSavedToolWindows();           // the tool windows as the settings left them, the Tools window, the tip
void MainProgram();                    // the program body; never returns
[[noreturn]] void FatalError(std::string_view text); // closes the display, box, log line, exit code 1
[[noreturn]] void EndProgram(int exitCode); // runs the exit procedure, then ends with exitCode
[[noreturn]] void RunError(int code);  // ends the program with a run-time error (exit procedure reports it)
void InstallExitProcedure();           // exit procedure, memory-exhaustion and fault handlers
void ReportHandedOverFault();          // in the image a fault handler started: reports that fault and ends
void ReportRuntimeError();             // the exit procedure
void MeasureVideoSpeed();              // presents the screen for 47 ticks; sets VideoSpeed
void ExitSequence();                   // Alt+X and File/Exit: close images, save settings, end; returns only when
                                       // an image stays open because its save was asked for and failed
bool IsDisplayPresent();               // the display gateway can start a display
bool MousePresent();                   // the display gateway has a pointing device
// The exit procedure's text for a run-time error code, address and system error.
std::string RuntimeErrorText(uint16_t code, uintptr_t address, uint32_t systemError);
