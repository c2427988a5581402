# Link dependencies of the headless core beyond JSON and fmt.
# The keyring fallback talks to the Secret Service through libsecret (GLib, no GTK).
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(QUARN_BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(QUARN_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(quarn_core PRIVATE PkgConfig::LIBSECRET)
target_link_libraries(quarn_core PUBLIC PkgConfig::QUARN_BROTLI PkgConfig::QUARN_CURL)
