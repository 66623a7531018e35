/*
 * Removes the selected item for the Delete key and a double-click, and clears the list as one
 * Steps step for "Clear List".
 */
#include "filelist/list_removal.h"

#include "base/error_report.h"
#include "base/steps.h"

namespace qn {

bool RemoveSelectedItem(FileList& list, bool busy) {
    if (busy || list.Count() == 0) return false;
    const int selected = list.SelectedIndex();
    if (selected < 1) return false;
    list.Remove(selected);
    return true;
}

void ClearList(FileList& list, Prompts& prompts, const std::function<bool()>& isBusy) {
    Steps(prompts, where::kClearList)
        .run({
            {100,
             [&] {
                 // An empty isBusy counts as not busy, so the list is cleared.
                 if (!(isBusy && isBusy())) list.Clear();
                 return Steps::kNext;
             }},
        });
}

}  // namespace qn
