/*
 * Defines the orderings the header declares. Every size sort goes through one template that feeds
 * the element's size field to largest_first_by, so equal sizes keep the order they were found in.
 * The leftover ordering puts confirmed rows ahead of all others.
 */
#include "scan/orderings.h"

#include "platform/text_case.h"

namespace kelpa {
namespace {

template <class T>
void largest_first(std::vector<T>& rows) {
  largest_first_by(rows, [](const T& row) -> uint64_t { return row.size; });
}

}  // namespace

// Both names are lower-cased before the byte comparison, so "Steam" and "steam" tie, and a stable
// sort keeps them in their found order.
bool compare_startup_names(std::string_view a, std::string_view b) {
  return text_before(unicode_lower(a), unicode_lower(b));
}

void sort_sub_items_by_size(std::vector<SubItem>& rows) { largest_first(rows); }
void sort_items_by_size(std::vector<ScanItem>& items) { largest_first(items); }
void sort_files_by_size(std::vector<FileEntry>& files) { largest_first(files); }

void sort_leftover_sub_items(std::vector<SubItem>& rows) {
  stable_order(rows, [](const SubItem& a, const SubItem& b) {
    bool a_confirmed = a.confidence == "confirmed";
    bool b_confirmed = b.confidence == "confirmed";
    if (a_confirmed != b_confirmed) return a_confirmed;
    return a.size > b.size;
  });
}

void sort_paths(std::vector<std::string>& paths) { stable_order(paths, path_before); }
void sort_strings(std::vector<std::string>& texts) { stable_order(texts, text_before); }

}  // namespace kelpa
