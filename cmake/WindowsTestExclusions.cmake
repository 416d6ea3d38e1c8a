# Test programs that have no Windows build, by source path relative to
# tests/, each with its reason. Tests that include POSIX headers (directly or
# through a header of their own folder) are left out without a listing.
set(TNV_WINDOWS_EXCLUDED_TESTS
  # Chooses the locale through LC_ALL and builds one with localedef, as
  # Linux does; Windows takes the user's locale from the account.
  platform/locale_format_test.cpp
  # Installs the build with cmake and runs the Linux programs it installed.
  install/install_test.cpp
)

# Test headers whose includers have no Windows build.
set(TNV_WINDOWS_EXCLUDED_HEADERS
  # Points TARNVELL_REGISTRY_DIR at a folder by narrow path; the Windows
  # settings store is the registry itself.
  uachelper/helper_registry_fixture.h
  # A private settings store through TARNVELL_REGISTRY_DIR, as above.
  config/config_test_env.h
)
