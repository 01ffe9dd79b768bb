/*
 * Looks names up ignoring the case of a-z through an open-addressing hash table whose slots are
 * offsets into one block of name bytes. Names that differ only in case share a hash, so Find
 * compares them in one walk that ends at an empty slot. Drop only marks its slot removed, which
 * keeps other walks whole; the bytes stay until Add finds the table too full and Rehash copies the
 * live names over.
 */
#include "platform/dos_name_table.h"

#include "platform/text.h"

namespace zrp {

namespace {

// The table is kept at most this full (tenths), removed names counted, so
// that a probe sequence stays short.
constexpr std::size_t kMaxLoadTenths = 6;
constexpr std::size_t kMinSlots = 16;

bool HasSmallLetter(std::string_view text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

}  // namespace

std::size_t DosNameTable::Hash(std::string_view name) {
  // FNV-1a over the capital spelling: names equal ignoring case collide on purpose.
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(UpperAZ(c))) * 16777619u;
  return h ^ (h >> 15);
}

std::string_view DosNameTable::NameIn(const std::string& arena, Slot slot) {
  std::size_t at = slot - 1;
  // Through unsigned char, because where char is signed a length byte of 128 or more would turn
  // negative. A length of 300 is stored as 44, 1 and read as 44 + 256.
  std::size_t length = static_cast<unsigned char>(arena[at]) |
                       static_cast<std::size_t>(static_cast<unsigned char>(arena[at + 1])) << 8;
  return std::string_view(arena).substr(at + 2, length);
}

std::string_view DosNameTable::Find(std::string_view part) const {
  if (slots_.empty()) return {};
  std::size_t mask = slots_.size() - 1;
  std::string_view capitals;
  std::string_view first;
  for (std::size_t i = Hash(part) & mask;; i = (i + 1) & mask) {
    Slot slot = slots_[i];
    if (slot == kEmpty) break;
    // A name further on may have been placed past this slot while it was still taken, so the walk
    // goes on.
    if (slot == kRemoved) continue;
    std::string_view name = NameIn(arena_, slot);
    if (name.size() != part.size() || !EqualsIgnoreCaseAZ(name, part)) continue;
    if (name == part) return name;
    // Equal to the part ignoring case and without small letters: the part's capitals.
    if (capitals.empty() && !HasSmallLetter(name)) capitals = name;
    if (first.empty() || name < first) first = name;
  }
  return capitals.empty() ? first : capitals;
}

std::size_t DosNameTable::FindExact(std::string_view name) const {
  if (slots_.empty()) return 0;
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
    Slot slot = slots_[i];
    if (slot == kEmpty) return slots_.size();
    if (slot != kRemoved && NameIn(arena_, slot) == name) return i;
  }
}

void DosNameTable::Add(std::string_view name) {
  if (FindExact(name) < slots_.size()) return;
  // Removed slots count too, since only empty ones end a walk. The tenth name in 16 slots gives
  // 100 > 96; with nine live names the capacity then goes 16, 32, 64, so a new table starts at
  // most three tenths full.
  if ((count_ + removed_ + 1) * 10 > slots_.size() * kMaxLoadTenths) {
    std::size_t capacity = kMinSlots;
    while ((count_ + 1) * 10 * 2 > capacity * kMaxLoadTenths) capacity *= 2;
    Rehash(capacity);
  }
  Insert(name);
}

// The caller has made sure that the name is absent and a slot is free, so the first removed slot
// can be reused.
void DosNameTable::Insert(std::string_view name) {
  std::size_t mask = slots_.size() - 1;
  std::size_t i = Hash(name) & mask;
  while (slots_[i] != kEmpty && slots_[i] != kRemoved) i = (i + 1) & mask;
  if (slots_[i] == kRemoved) --removed_;
  slots_[i] = static_cast<Slot>(arena_.size() + 1);
  arena_.push_back(static_cast<char>(name.size() & 0xFF));
  arena_.push_back(static_cast<char>((name.size() >> 8) & 0xFF));
  arena_.append(name);
  ++count_;
}

void DosNameTable::Drop(std::string_view name) {
  std::size_t i = FindExact(name);
  if (i >= slots_.size()) return;
  slots_[i] = kRemoved;
  --count_;
  ++removed_;
}

void DosNameTable::Rehash(std::size_t capacity) {
  std::string old;
  // Insert appends to arena_ while it reads views into the old block, so the two must be separate
  // strings.
  old.swap(arena_);
  std::vector<Slot> oldSlots(capacity, kEmpty);
  oldSlots.swap(slots_);
  std::size_t live = 0;
  for (Slot slot : oldSlots) {
    if (slot != kEmpty && slot != kRemoved) live += 2 + NameIn(old, slot).size();
  }
  // The removed names' bytes stay behind with the old block.
  arena_.reserve(live);
  count_ = 0;
  removed_ = 0;
  for (Slot slot : oldSlots) {
    if (slot != kEmpty && slot != kRemoved) Insert(NameIn(old, slot));
  }
}

}  // namespace zrp
