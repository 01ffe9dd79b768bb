// The rules by which the Windows build turns the program's paths into the
// host's wide-character names. Kept apart from the Win32 calls so that the
// tests of every build check them.
//
// A path is bytes: the log's and the settings' bytes as they were read. Bytes
// that form UTF-8 are taken as UTF-8; any other byte stands for the character
// of the same number (U+0080 to U+00FF), so that every path has one name.
//
// Some names that the DOS path layer of the POSIX build takes as ordinary
// names mean something else to Windows, or are cut by it: the device names
// (CON, NUL, AUX, PRN, COM1 to COM9, LPT1 to LPT9, with any extension), names
// that end in a dot or a blank (Windows drops those), and names with a
// character that Windows forbids (< > : " | ? * and the control characters).
// No file can have such a name; the Windows file system reports it as missing.
#pragma once

#include <string>
#include <string_view>

namespace zrp {

// The wide form of the path's bytes.
std::u16string WideName(std::string_view bytes);

// The bytes of a wide name (UTF-8; a lone surrogate becomes U+FFFD).
std::string NarrowName(std::u16string_view wide);

// True when `part` (one name, no separator) is a Windows device name.
bool IsDeviceName(std::string_view part);

// True when every part of `path` (split at "\" and "/") can be the name of a
// Windows file: no device name, no final dot or blank, no forbidden
// character. "." and ".." are fine, and so is a drive ("C:") at the start.
bool IsWindowsPath(std::string_view path);

// `path` with a-z of its last part in capitals: the name that a file or
// folder made by the DOS build gets.
std::string CapitalizeLastPart(std::string_view path);

}  // namespace zrp
