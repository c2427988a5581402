# Link dependencies of the headless core beyond JSON and fmt.
pkg_check_modules(QUARN_BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(QUARN_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(quarn_core PUBLIC PkgConfig::QUARN_BROTLI PkgConfig::QUARN_CURL)
