// Short strings: a length byte and at most N characters, as records store them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <int N>
struct PStr {
    static_assert(N >= 1 && N <= 255);
    uint8_t len = 0;
    char ch[N] = {};

    PStr() = default;
    PStr(std::string_view s) { Set(s); }
    // Stores s, cut to the capacity.
    void Set(std::string_view s) {
        size_t n = s.size() < size_t(N) ? s.size() : size_t(N);
        std::memcpy(ch, s.data(), n);
        len = uint8_t(n);
    }
    PStr& operator=(std::string_view s) { Set(s); return *this; }
    std::string Str() const { return std::string(ch, len <= N ? len : N); }
    std::string_view View() const { return std::string_view(ch, len <= N ? len : N); }
    int Length() const { return len <= N ? len : N; }
    static constexpr int Capacity() { return N; }
    // 1-based character access, as the text procedures count.
    char& At(int i) { return ch[i - 1]; }
    char At(int i) const { return ch[i - 1]; }
};
static_assert(sizeof(PStr<32>) == 33);
static_assert(sizeof(PStr<255>) == 256);

using ShortString = PStr<255>;

// A text of any length with the short strings' accessors, for paths that may
// outgrow 255 characters (the program's own folder).
struct LongString {
    std::string text;

    LongString() = default;
    LongString(std::string_view s) : text(s) {}
    void Set(std::string_view s) { text.assign(s); }
    LongString& operator=(std::string_view s) { Set(s); return *this; }
    std::string Str() const { return text; }
    std::string_view View() const { return text; }
    int Length() const { return int(text.size()); }
};
