// The active ANSI code page of the simulated machine: 1252 (Western), 932
// (Japanese, double-byte) or 65001 (UTF-8, as a program whose manifest asks
// for it gets on Windows 10 version 1903 and later).
//
// The file system keeps its names in Unicode (UTF-8 here) and the A functions
// see them through the code page, as on Windows and Wine:
//  - ANSI text given to an A function becomes Unicode character by character;
//  - a name listed to an A function becomes ANSI: a character the code page
//    holds as itself, else its best fit (the fullwidth forms U+FF01..U+FF5E
//    become their ASCII twins: U+FF3C a backslash, U+FF0E a full stop), else
//    "?", one for each UTF-16 unit (two for a character beyond U+FFFF).
// In 932 the lead bytes are 0x81..0x9F and 0xE0..0xFC, and the byte after a
// lead byte (0x40..0xFC, 0x5C included) belongs to its character.
// UTF-8 is no double-byte code page: IsDBCSLeadByte is FALSE for every byte
// and CharNextA and CharPrevA step one byte, as on Windows and Wine. Every
// character has its own bytes, so there is no best fit and no "?"; an ANSI
// text that is no valid UTF-8 becomes U+FFFD for each byte that starts no
// valid sequence, as MultiByteToWideChar gives it.
// glibc's iconv holds the code page tables.
#include <iconv.h>

#include <algorithm>

#include <map>
#include <stdexcept>

#include "platform/sim/sim_internal.h"

namespace sim {
namespace detail {
namespace {

struct CodePageState {
    UINT codePage = 1252;
    std::map<uint32_t, std::string> toAnsi;  // cache of one code page's answers
};

CodePageState& State() {
    static CodePageState state;
    return state;
}

const char* IconvName(UINT codePage) {
    return codePage == 932 ? "CP932" : "CP1252";
}

// The converter from `from` to `to`, opened once and kept: opening one
// costs far more than a conversion.
struct Converters {
    std::map<std::string, iconv_t> open;
    ~Converters() {
        for (auto& item : open) {
            iconv_close(item.second);
        }
    }
};

iconv_t Converter(const char* from, const char* to) {
    static Converters converters;
    std::map<std::string, iconv_t>& open = converters.open;
    std::string key = std::string(from) + ">" + to;
    auto found = open.find(key);
    if (found != open.end()) {
        return found->second;
    }
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error(std::string("sim: iconv lacks ") + from + " or " + to);
    }
    open[key] = converter;
    return converter;
}

// One conversion through iconv; false when the table has no answer.
bool Convert(const char* from, const char* to, const std::string& in, std::string* out) {
    iconv_t converter = Converter(from, to);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    std::string input = in;
    char buffer[16];
    char* inPointer = &input[0];
    size_t inLeft = input.size();
    char* outPointer = buffer;
    size_t outLeft = sizeof(buffer);
    size_t done = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    if (done == static_cast<size_t>(-1) || inLeft != 0) {
        return false;
    }
    out->assign(buffer, sizeof(buffer) - outLeft);
    return true;
}

void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (code >> 18));
        *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string CodePointAsAnsi(uint32_t code) {
    if (code < 0x80) {
        return std::string(1, static_cast<char>(code));
    }
    if (State().codePage == CP_UTF8) {
        std::string utf8;
        AppendUtf8(code, &utf8);
        return utf8;
    }
    auto cached = State().toAnsi.find(code);
    if (cached != State().toAnsi.end()) {
        return cached->second;
    }
    std::string utf8;
    AppendUtf8(code, &utf8);
    std::string ansi;
    if (!Convert("UTF-8", IconvName(State().codePage), utf8, &ansi)) {
        if (State().codePage == 1252 && code >= 0x80 && code <= 0x9F) {
            ansi = std::string(1, static_cast<char>(code));  // the five holes of 1252
        } else if (code >= 0xFF01 && code <= 0xFF5E) {
            ansi = std::string(1, static_cast<char>(code - 0xFEE0));  // best fit
        } else {
            ansi = code > 0xFFFF ? "??" : "?";
        }
    }
    State().toAnsi[code] = ansi;
    return ansi;
}

// The length of the valid UTF-8 sequence at `text`, or 0 when none starts
// there: the shortest form only, no surrogate, nothing beyond U+10FFFF.
size_t Utf8SequenceLength(const unsigned char* text) {
    unsigned char first = text[0];
    size_t length = first < 0x80   ? 1
                    : first < 0xC2 ? 0
                    : first < 0xE0 ? 2
                    : first < 0xF0 ? 3
                    : first < 0xF5 ? 4
                                   : 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    bool overlong = (first == 0xE0 && text[1] < 0xA0) || (first == 0xF0 && text[1] < 0x90);
    bool surrogate = first == 0xED && text[1] >= 0xA0;
    bool beyond = first == 0xF4 && text[1] >= 0x90;
    return overlong || surrogate || beyond ? 0 : length;
}

// An ANSI text of code page 65001 as Unicode: valid sequences as they are,
// U+FFFD for each byte that starts none.
std::string Utf8AsUnicode(const std::string& ansi) {
    std::string out;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(ansi.c_str());
    while (*c != 0) {
        size_t length = Utf8SequenceLength(c);
        if (length == 0) {
            AppendUtf8(0xFFFD, &out);
            ++c;
        } else {
            out.append(reinterpret_cast<const char*>(c), length);
            c += length;
        }
    }
    return out;
}

}  // namespace

bool IsAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool IsLeadByte(unsigned char byte) {
    return State().codePage == 932 &&
           ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

size_t CharacterLength(const char* text) {
    if (*text == '\0') {
        return 0;
    }
    return IsLeadByte(static_cast<unsigned char>(*text)) && text[1] != '\0' ? 2 : 1;
}

std::vector<uint32_t> CodePoints(const std::string& utf8) {
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char first = static_cast<unsigned char>(utf8[i]);
        int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
        uint32_t code = extra == 0 ? first : first & (0x3F >> extra);
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra) && i + j < utf8.size(); ++j) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + j]) & 0x3F);
        }
        codes.push_back(code);
        i += j;
    }
    return codes;
}

uint32_t FoldCase(uint32_t code) {
    bool latinCapital = (code >= 0xC0 && code <= 0xDE && code != 0xD7);
    bool fullwidthCapital = code >= 0xFF21 && code <= 0xFF3A;
    bool greekCapital = code >= 0x391 && code <= 0x3A9;
    bool cyrillicCapital = code >= 0x410 && code <= 0x42F;
    if ((code >= 'A' && code <= 'Z') || latinCapital || fullwidthCapital || greekCapital ||
        cyrillicCapital) {
        return code + 0x20;
    }
    if (code >= 0x400 && code <= 0x40F) {
        return code + 0x50;
    }
    switch (code) {
        case 0x160:  // S caron
        case 0x152:  // OE
        case 0x17D:  // Z caron
            return code + 1;
        case 0x178:  // Y diaeresis
            return 0xFF;
        default:
            return code;
    }
}

UINT ActiveCodePage() {
    return State().codePage;
}

std::string InCodePage1252(const std::string& utf8) {
    std::string out;
    for (uint32_t code : CodePoints(utf8)) {
        std::string character;
        AppendUtf8(code, &character);
        std::string ansi;
        out += code < 0x80 ? character : Convert("UTF-8", "CP1252", character, &ansi) ? ansi : "?";
    }
    return out;
}

size_t WholeCharactersWithin(const std::string& text, size_t room) {
    size_t used = 0;
    while (used < text.size()) {
        size_t length = 1;
        const unsigned char* c = reinterpret_cast<const unsigned char*>(text.c_str()) + used;
        if (State().codePage == CP_UTF8) {
            length = std::max<size_t>(1, Utf8SequenceLength(c));
        } else {
            length = std::max<size_t>(1, CharacterLength(reinterpret_cast<const char*>(c)));
        }
        if (used + length > room) {
            break;
        }
        used += length;
    }
    return used;
}

void ResetCodePage() {
    State() = CodePageState();
}

}  // namespace detail

using namespace detail;

void SetCodePage(UINT codePage) {
    if (codePage != 1252 && codePage != 932 && codePage != CP_UTF8) {
        throw std::invalid_argument("sim: only code pages 1252, 932 and 65001 are modelled");
    }
    State().codePage = codePage;
    State().toAnsi.clear();
}

std::string Ansi(const std::string& utf8) {
    if (IsAscii(utf8)) {
        return utf8;
    }
    std::string out;
    for (uint32_t code : CodePoints(utf8)) {
        out += CodePointAsAnsi(code);
    }
    return out;
}

std::string Unicode(const std::string& ansi) {
    if (IsAscii(ansi)) {
        return ansi;
    }
    if (State().codePage == CP_UTF8) {
        return Utf8AsUnicode(ansi);
    }
    std::string out;
    const char* c = ansi.c_str();
    while (*c != '\0') {
        size_t length = CharacterLength(c);
        std::string character(c, length);
        std::string utf8;
        if (static_cast<unsigned char>(*c) < 0x80) {
            utf8 = character;
        } else if (!Convert(IconvName(State().codePage), "UTF-8", character, &utf8)) {
            // What the table lacks: 1252's holes stand for themselves, 932's
            // broken pairs for the katakana middle dot, as Windows gives them.
            AppendUtf8(State().codePage == 932 ? 0x30FB : static_cast<unsigned char>(*c), &utf8);
        }
        out += utf8;
        c += length;
    }
    return out;
}

}  // namespace sim

using namespace sim::detail;

BOOL WINAPI IsDBCSLeadByte(BYTE byte) {
    return IsLeadByte(byte) ? TRUE : FALSE;
}

LPSTR WINAPI CharNextA(LPCSTR text) {
    return const_cast<LPSTR>(text + CharacterLength(text));
}

// As Windows: the start of the character before `current`, found by walking
// from `start`; `start` itself when `current` is not past it.
LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current) {
    const char* previous = start;
    for (const char* c = start; c < current && *c != '\0';) {
        previous = c;
        c += CharacterLength(c);
    }
    return const_cast<LPSTR>(previous);
}

// Case-insensitive comparison character by character in the active code page:
// a trail byte is never folded on its own, so ア (0x83 0x41) never equals
// ャ (0x83 0x61).
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (IsAscii(a) && IsAscii(b)) {
        std::string la = Lower(a);
        std::string lb = Lower(b);
        int order = la.compare(lb);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    std::vector<uint32_t> first = sim::detail::CodePoints(sim::Unicode(a));
    std::vector<uint32_t> second = sim::detail::CodePoints(sim::Unicode(b));
    for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
        uint32_t x = FoldCase(first[i]);
        uint32_t y = FoldCase(second[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return first.size() == second.size() ? 0 : (first.size() < second.size() ? -1 : 1);
}

UINT WINAPI GetACP(void) {
    UINT codePage = State().codePage;
    Log("GetACP()", Dec(codePage));
    return codePage;
}
