#pragma once
// Internal helper of the text imports and dumps of the vectors and matrices
// (not installed for callers): a FILE handle that closes itself, and
// the open call that raises 13001 when the file cannot be opened.
#include <cstdio>
#include <memory>

#include "sigcore/infra/DSPLException.h"

namespace DSPL::Detail {

struct TextFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TextFile = std::unique_ptr<std::FILE, TextFileCloser>;

// mode as for fopen; a null path or a refused open throws 13001.
inline TextFile OpenTextFile(const char* path, const char* mode) {
    std::FILE* f = path ? std::fopen(path, mode) : nullptr;
    if (!f) DSPL_THROW(DSPL_ERR_FILE_OPEN);
    return TextFile(f);
}

}  // namespace DSPL::Detail
