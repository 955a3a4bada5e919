// Where a line of the configuration stands: a file of it (ConfigText.files) and a line in that
// file, from 1; line 0 stands nowhere (a default, or a warning about no one line).
#ifndef KVALE_CHECKER_CHECK_PLACE_H
#define KVALE_CHECKER_CHECK_PLACE_H

struct CheckPlace {
  int file;
  int line;
};

#endif
