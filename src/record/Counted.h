#pragma once
// A count with its noun, singular for one: "1 reading", "2 readings", "0 bytes".
#include <string>
#include <type_traits>

namespace mivora {

template <typename N>
std::string Counted(N n, const std::string& noun, const std::string& plural = std::string()) {
    static_assert(std::is_integral_v<N>, "a count");
    return std::to_string(n) + " " + (n == 1 ? noun : plural.empty() ? noun + "s" : plural);
}

}  // namespace mivora
