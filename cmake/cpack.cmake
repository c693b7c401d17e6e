# Archives with CPack, for the top-level project only:
#   cpack -G TGZ                 the installed tree as a tarball
#   cpack --config CPackSourceConfig.cmake
#                                the source tree as a tarball
# The Debian packages come from debian/ (dpkg-buildpackage), not from here.
set(CPACK_PACKAGE_NAME "morbex")
set(CPACK_PACKAGE_VENDOR "The morbex developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_GENERATOR "TGZ")
set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/_[^/]*/")
include(CPack)
