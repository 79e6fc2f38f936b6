#pragma once
#include <string>

namespace adm {

// A JSON string literal for BYTES. Valid UTF-8 passes as it is; a byte that
// is not part of valid UTF-8 becomes the escape \udcXX (XX the byte), the
// form that decoders with "surrogateescape" turn back into the same byte, so
// no value is lost or altered on its way out.
std::string json_string(const std::string &bytes);

}  // namespace adm
