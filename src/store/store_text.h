// The store's texts are UTF-8: names, maps, servers, models and chat come
// from the log's bytes, which are Windows-1252 (as the modern pages read
// them), and go back to those bytes when a stored game is read. The mapping
// is one to one, so that a game read back is the game stored byte for byte:
// the five bytes that Windows-1252 leaves undefined become the control
// characters of their numbers (U+0081 ...), control bytes stay as they are.
// Nothing is HTML-escaped in the store.
#pragma once

#include <string>
#include <string_view>

namespace zrp::store {

// The log's bytes as UTF-8.
std::string StoredText(std::string_view logBytes);

// The log's bytes of a stored text. A character that no byte stands for (a
// text not written by this program) becomes "?"; so does a byte that is no
// part of UTF-8.
std::string LogBytes(std::string_view stored);

// A game type as the store keeps it: the program's name for an unknown type
// is HTML-escaped for the classic pages ("&lt;UNKNOWN MATCH&gt;"), stored
// plain ("<UNKNOWN MATCH>"); StoredGameType's inverse is GameTypeOfStored.
std::string StoredGameType(std::string_view gameType);
std::string GameTypeOfStored(std::string_view stored);

}  // namespace zrp::store
