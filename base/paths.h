// Path composition: small pure helpers that refuse what would not fit.
//
// Every path buffer of the uninstaller holds MAX_PATH (260) characters with
// the terminating zero. A helper that would need more room changes nothing
// and returns FALSE, so no caller ever acts on a cut-off path.
#pragma once

#include "platform/win32.h"

// Copies `text` into `dest` (room `room` with the zero). FALSE, and `dest`
// emptied, when it does not fit.
BOOL CopyText(char* dest, int room, const char* text);

// Appends `tail` to the text in `dest` (room `room`). FALSE, and `dest`
// unchanged, when the result would not fit.
BOOL AppendText(char* dest, int room, const char* tail);

// The folder, a backslash, then the file name, into `dest` (MAX_PATH); no
// backslash is inserted when the folder already ends in one. FALSE, and
// `dest` emptied, when the result would not fit.
BOOL JoinFolderFile(char* dest, const char* folder, const char* file);

// Appends a backslash to `path` (a MAX_PATH buffer) unless it is exactly three
// characters long (a drive root such as "C:\"); a longer path that already
// ends in a backslash gets a second one, which the file system accepts.
// FALSE, and `path` unchanged, when there is no room.
BOOL AddTrailingSeparator(char* path);

// Paths are ANSI text of the active code page, where a character may be two
// bytes and the second one may be 0x5C, the value of a backslash (表 in code
// page 932 is 0x95 0x5C), or, in UTF-8 (code page 65001), up to four bytes,
// none of them below 0x80. So every helper here walks by characters with
// NextCharacter and never tests a byte such as text[length - 1] on its own.

// TRUE when the active code page is UTF-8: on Windows 10 version 1903 and
// later, through the manifest or the system's own setting.
BOOL IsUtf8CodePage();

// The character after the one at `c` (`c` itself at the end). CharNextA
// steps over a double-byte character of a code page such as 932, but in
// UTF-8, which has no lead bytes for it, one byte at a time (IsDBCSLeadByte
// is FALSE for every byte there); so a UTF-8 sequence is stepped over here,
// by the length its first byte gives, as far as its continuation bytes go.
const char* NextCharacter(const char* c);

// TRUE when `text` ends within its first `room` bytes. A listing gives a
// name whose ANSI form does not fit WIN32_FIND_DATAA's 260 bytes of cFileName
// (a UTF-8 name of 255 characters takes up to 765 bytes) without its zero:
// read as a text, it would run on into cAlternateFileName and name another
// entry.
BOOL IsWholeText(const char* text, int room);

// The last character of `text`, or NULL when it is empty.
const char* LastCharacter(const char* text);

// TRUE when the last character of `text` is a backslash.
BOOL EndsWithSeparator(const char* text);

// The number of characters (not bytes) in `text`.
int CharacterCount(const char* text);

// TRUE when `name`, a name from a folder listing, can stand for its entry: it
// is not empty and holds no character that no file name may hold
// (\ / : * ? " < > | or a control character). A listing gives names through
// the code page, by best fit where it has one: a fullwidth reverse solidus
// arrives as "\" and a character the code page lacks as "?", and such a name
// joined to its folder would name another entry, even one outside the folder.
BOOL IsNameOfItsOwn(const char* name);

// TRUE when `folder` is absolute and holds no character that no path may
// hold: ? * " < > |, a control character, or a ":" anywhere but after the
// drive letter. A folder value from the registry that fails this names no
// folder of the product: nothing in it is deleted and nothing is started
// from it.
BOOL IsWellFormedFolder(const char* folder);

// Offset of the last backslash in `text`, or -1. Walks by characters, so that
// the trail byte of a double-byte character is never taken for one.
int LastSeparator(const char* text);

// The length of `head` when `text` begins with it, compared as lstrcmpiA
// compares (case-insensitively), else 0. An empty head, or one of MAX_PATH
// characters or more, is never found, and neither is a head that would end
// inside a double-byte character or a UTF-8 sequence of `text`. Whether the
// match ends at a boundary (a blank, a separator) is the caller's question.
int MatchedHead(const char* text, const char* head);

// TRUE when `path` is absolute: "X:\..." with a drive letter, or a UNC path
// "\\server\share...".
BOOL IsAbsolutePath(const char* path);
