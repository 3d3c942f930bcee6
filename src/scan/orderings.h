// The named stable orderings of result lists. Lists shown by size come largest first; elements with
// equal keys keep the order in which they were found.
//
// Three comparisons recur:
//   size order: unsigned 64-bit counts (2^63 and above are large, never negative)
//   text order: UTF-8 bytes as unsigned values, no case folding, no locale
//     "Zeta" before "alpha", "ab" before "abc", "a b" before "a\\b"
//   path order: component by component (win_path::compare_paths)
//     "C:\\Users\\a\\b" before "C:\\Users\\a b", "C:\\x" equals "c:/x/"
//
// The records of later subsystems (duplicate candidates and groups, startup entries, version
// records, folder-size cache rows) are sorted by templates that read only the field the ordering
// needs, so this header does not depend on those subsystems:
//   path, label, display   a duplicate candidate
//   reclaimable            a duplicate group
//   name                   a startup entry (the registry value name)
//   parts, path            a version record (parts: std::vector<uint32_t>, in name order)
//   s                      a folder-size cache row
//   pair (key, at)         a cache trim pair: folder key and its measured time
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/win_path.h"
#include "scan/records.h"

namespace kelpa {

// std::string_view compares through char_traits<char>, which orders bytes as unsigned values.
inline bool text_before(std::string_view a, std::string_view b) { return a < b; }
inline bool path_before(std::string_view a, std::string_view b) { return win_path::compare_paths(a, b) < 0; }

// True when a sorts before b once both are lower-cased by the full Unicode mapping.
//   compare_startup_names("adobe", "OneDrive") => true
//   compare_startup_names("Steam", "steam")    => false (and the reverse too)
bool compare_startup_names(std::string_view a, std::string_view b);

template <class T, class Before>
void stable_order(std::vector<T>& list, Before before) {
  std::stable_sort(list.begin(), list.end(), before);
}

template <class T, class Count>
void largest_first_by(std::vector<T>& list, Count count) {
  stable_order(list, [&](const T& a, const T& b) { return count(a) > count(b); });
}

void sort_sub_items_by_size(std::vector<SubItem>& rows);
void sort_items_by_size(std::vector<ScanItem>& items);
void sort_files_by_size(std::vector<FileEntry>& files);
// Rows whose confidence is exactly "confirmed" first, then largest first.
void sort_leftover_sub_items(std::vector<SubItem>& rows);
void sort_paths(std::vector<std::string>& paths);
void sort_strings(std::vector<std::string>& texts);

template <class Candidate>
void sort_duplicate_files_by_path(std::vector<Candidate>& candidates) {
  stable_order(candidates, [](const Candidate& a, const Candidate& b) { return path_before(a.path, b.path); });
}

template <class Candidate>
void sort_duplicate_copies(std::vector<Candidate>& copies) {
  stable_order(copies, [](const Candidate& a, const Candidate& b) {
    if (a.label != b.label) return text_before(a.label, b.label);
    return text_before(a.display, b.display);
  });
}

// Oldest first, so the newest is the last record: parts compare as numbers ("1.9" before "1.10",
// "1.02" equals "1.2"), a shorter list before its extensions ("1.2" before "1.2.0"), and equal
// parts fall back to path order.
template <class VersionRecord>
void sort_versions(std::vector<VersionRecord>& records) {
  stable_order(records, [](const VersionRecord& a, const VersionRecord& b) {
    if (a.parts != b.parts) return a.parts < b.parts;
    return path_before(a.path, b.path);
  });
}

template <class StartupEntry>
void sort_startup_entries_by_name(std::vector<StartupEntry>& entries) {
  stable_order(entries,
               [](const StartupEntry& a, const StartupEntry& b) { return compare_startup_names(a.name, b.name); });
}

template <class DuplicateGroup>
void sort_by_size_field(std::vector<DuplicateGroup>& groups) {
  largest_first_by(groups, [](const DuplicateGroup& g) -> uint64_t { return g.reclaimable; });
}

// Oldest measurement first; the key takes no part.
template <class Key>
void sort_records_ascending(std::vector<std::pair<Key, uint64_t>>& pairs) {
  stable_order(pairs, [](const auto& a, const auto& b) { return a.second < b.second; });
}

template <class PrescanChild>
void sort_prescan_entries(std::vector<PrescanChild>& rows) {
  largest_first_by(rows, [](const PrescanChild& r) -> uint64_t { return r.s; });
}

}  // namespace kelpa
