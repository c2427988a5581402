# Link dependencies of the test support code (stand-in servers).
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(quarn_test_support INTERFACE PkgConfig::CPP_HTTPLIB)
