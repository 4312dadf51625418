#pragma once

#include <string>
#include <string_view>

namespace nimbrel::themeview {

// What the theme's reading of a value would pass over or replace by its
// default, said for a person who typed the value: empty when every piece of it
// reads as written. The theme itself never complains, so a theme with a slip
// still shows; a person trying a value wants to hear of the slip.

// A background: "none", or keyword(argument) pieces joined by ",".
std::string BackgroundProblem(std::string_view value);
// A font: "none", or "size[p],style,face,colour,alignment,indent", every piece after the size optional.
std::string FontProblem(std::string_view value);

}
