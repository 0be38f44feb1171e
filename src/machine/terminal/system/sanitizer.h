#pragma once

// Whether this build runs under AddressSanitizer, whose reports need what
// a sandbox would take away and which takes over the crash signals itself.
namespace zcg::terminal {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace zcg::terminal
