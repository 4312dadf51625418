#pragma once

#include <string_view>

namespace nimbrel {

// Replaces a file of personal data crash-safely: the bytes go to a new
// temporary file beside it (a unique name, created exclusively, readable by
// the user alone), every write is checked, the file is synced and then renamed
// over the old one. On any failure the old file stays as it was, the
// temporary file is removed and the result is false.
bool ReplaceFilePrivately(std::u16string_view systemPath, std::string_view bytes);

}
