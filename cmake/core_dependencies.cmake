# Link dependencies of quarn_core beyond the base set.
# The keyring fallback talks to the Secret Service through libsecret (GLib, no GTK).
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_link_libraries(quarn_core PRIVATE PkgConfig::LIBSECRET)
