/*
 * Gives the shown name of an item, asking the shell only until a file type's rule is learned. The
 * first cacheable file of an extension goes to shownName, and ruleOf compares the answer with the
 * file name; later files of that type are built from their own names.
 */
#include "icons/icon_names_known.h"

#include <string.h>
#include <wchar.h>

#include "icons/icon_shell.h"

namespace {

enum { RuleAsk, RuleSame, RuleWithoutExtension };

// "a.tar.gz" gives "gz"; ".profile" and "name." give none. The length limit ensures the extension
// fits a types slot.
const WCHAR* extensionOf(const WCHAR* fileName) {
  const WCHAR* dot = wcsrchr(fileName, L'.');
  if (dot == NULL || dot == fileName || dot[1] == 0 || wcslen(dot + 1) >= IconTypeUnits) return NULL;
  return dot + 1;
}

int ruleOf(const WCHAR* fileName, const WCHAR* extension, const WCHAR* shown) {
  if (wcscmp(shown, fileName) == 0) return RuleSame;
  // For "report.txt" the stem is 6 units, without the dot.
  size_t stem = (size_t)(extension - 1 - fileName);
  if (wcslen(shown) == stem && wcsncmp(shown, fileName, stem) == 0) return RuleWithoutExtension;
  return RuleAsk;
}

}  // namespace

void resetIconNamesKnown(IconNamesKnown* known) { ZeroMemory(known, sizeof *known); }

void askEachNameOf(IconNamesKnown* known, int folder) {
  if (folder >= 0 && folder < IconMaxFolders) known->askEach[folder] = TRUE;
}

void knownShownName(IconNamesKnown* known, IShellFolder* shellFolder, int folder,
                    const WCHAR* fileName, DWORD attributes, WCHAR* name, int size) {
  const WCHAR* extension = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? NULL : extensionOf(fileName);
  // A file name that would not fit is left out, so the copy below has room for its terminator.
  BOOL cacheable = extension != NULL && folder >= 0 && folder < IconMaxFolders &&
                   !known->askEach[folder] && (int)wcslen(fileName) < size;
  int at = -1;
  for (int i = 0; cacheable && i < known->count && at < 0; ++i) {
    if (lstrcmpiW(known->types[i], extension) == 0) at = i;
  }
  if (at >= 0 && known->rules[at] != RuleAsk) {
    size_t units = known->rules[at] == RuleSame ? wcslen(fileName)
                                                : (size_t)(extension - 1 - fileName);
    memcpy(name, fileName, units * sizeof(WCHAR));
    name[units] = 0;
    return;
  }
  shownName(shellFolder, fileName, name, size);
  // A type stored as RuleAsk is not added again.
  if (!cacheable || at >= 0 || known->count >= IconTypeSlots || shellFolder == NULL) return;
  wcscpy(known->types[known->count], extension);
  known->rules[known->count++] = ruleOf(fileName, extension, name);
}
