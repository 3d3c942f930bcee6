/*
 * Each step fills one result category of the scan state. Location lists go through
 * measure_locations and target lists through scan_cache_targets, and every step takes the
 * environment, home folder, progress and the skip_node_modules option from that same state. Steps
 * that combine several sources first assign the category from one measurement and then add the
 * later sizes and items onto it, so the assignment has to come before the additions.
 */
#include "scanners/locations/location_steps.h"

#include "scanners/locations/ai_app_cache_targets.h"
#include "scanners/locations/ai_cache_locations.h"
#include "scanners/locations/ai_tool_log_targets.h"
#include "scanners/locations/antigravity_recording_targets.h"
#include "scanners/locations/browser_app_cache_targets.h"
#include "scanners/locations/cache_targets.h"
#include "scanners/locations/creative_cache_targets.h"
#include "scanners/locations/developer_cache_locations.h"
#include "scanners/locations/editor_history.h"
#include "scanners/locations/gemini_nano_model_target.h"
#include "scanners/locations/ide_cache_targets.h"
#include "scanners/locations/known_location_items.h"
#include "scanners/locations/old_claude_versions.h"
#include "scanners/locations/system_junk_locations.h"
#include "scanners/locations/vm_image_targets.h"

namespace kelpa {
namespace {

const platform::Environment& env(const ScanState& scan) { return scan.platform.env; }
bool skip(const ScanState& scan) { return scan.options.skip_node_modules; }

ScanCategory measure(ScanState& scan, const std::vector<CacheTarget>& rows, Reclaim reclaim) {
  return scan_cache_targets(scan.platform, rows, reclaim, scan.progress, skip(scan));
}

// Takes the first list by value and appends the second, so the first list's rows come first and
// both keep their order.
std::vector<CacheTarget> joined(std::vector<CacheTarget> first, const std::vector<CacheTarget>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace

void fill_system_junk(ScanState& scan) {
  auto& category = scan.results.system_junk;
  // The whole category is assigned before the editor histories are appended, and their items are
  // pushed without adding to category.size.
  category = measure_locations(scan.platform, system_junk_locations(env(scan), scan.home), scan.progress, skip(scan));
  for (auto& item : scan_editor_history(scan.platform, scan.home)) category.items.push_back(std::move(item));
}

void fill_developer_junk(ScanState& scan) {
  scan.results.developer_junk = measure_locations(scan.platform, developer_cache_locations(env(scan), scan.home),
                                                  scan.progress, skip(scan));
}

void fill_ai_junk(ScanState& scan) {
  // Of these steps only the AI list counts nested rows once: its rows can lie inside one another,
  // so each row drops any sub-item that is another row's folder.
  scan.results.ai_junk = measure_locations(scan.platform, ai_cache_locations(env(scan), scan.home), scan.progress,
                                           skip(scan), NestedRows::CountedOnce);
}

void fill_ide_junk(ScanState& scan) {
  scan.results.ide_junk = measure(scan, ide_cache_targets(env(scan), scan.home), Reclaim::Free);
}

void fill_ai_app_junk(ScanState& scan) {
  auto& category = scan.results.ai_app_junk;
  category = measure(scan,
                     joined(ai_app_cache_targets(env(scan), scan.home), ai_tool_log_targets(env(scan), scan.home)),
                     Reclaim::Free);
  // The recordings and the on-device model target are measured in one call, so both carry
  // Reclaim::Judgment, apart from the free caches measured above.
  auto recordings = antigravity_recording_targets(env(scan), scan.home);
  recordings.push_back(gemini_nano_model_target(env(scan), scan.home));
  auto judged = measure(scan, recordings, Reclaim::Judgment);
  // Size and items are merged by hand because measure returns a new category rather than adding to
  // an existing one.
  category.size += judged.size;
  for (auto& item : judged.items) category.items.push_back(std::move(item));
  // Old builds are added only when the scan returns a value, and their size counts toward the
  // category total.
  if (auto old = scan_old_claude_versions(scan.platform, scan.home, scan.progress, skip(scan))) {
    category.size += old->size;
    category.items.push_back(std::move(*old));
  }
}

void fill_creative_junk(ScanState& scan) {
  scan.results.creative_junk = measure(scan, creative_cache_targets(env(scan), scan.home), Reclaim::Free);
}

void fill_app_junk(ScanState& scan) {
  scan.results.app_junk = measure(scan, browser_app_cache_targets(env(scan), scan.home), Reclaim::Free);
}

void fill_vm_images(ScanState& scan) {
  scan.results.vm_images = measure(scan, vm_image_targets(env(scan), scan.home), Reclaim::Judgment);
}

}  // namespace kelpa
