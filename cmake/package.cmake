# What `cmake --install` puts under the prefix, and the Debian package that
# CPack builds from the same install rules (`make package` runs it).
#
#   bin/vantrel                      the tool; grammars and runtime compiled in
#   share/doc/vantrel/copyright      its license and the compiled-in code's
#   share/vantrel/local-packages/    the npm packages and crates of this
#                                    release while they are not published,
#                                    when scripts/local-packages has written
#                                    them into the build directory
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" DESTINATION share/doc/vantrel)
install(DIRECTORY "${CMAKE_BINARY_DIR}/local-packages/" DESTINATION share/vantrel/local-packages
  OPTIONAL MESSAGE_NEVER)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Rust-to-TypeScript API tooling for Effect clients")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(VANTREL_PACKAGE_MAINTAINER "vantrel maintainers <maintainers@users.noreply.c-seed-8de37b74.example>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTREL_PACKAGE_MAINTAINER}")
# The extended description under the summary line; CPack indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "vantrel reads the Rust sources of an HTTP API server (it never compiles
them), extracts the API contract - types, errors, handlers, routers and the
JSON that serde really puts on the wire - and generates one TypeScript
package per API: Effect Schema definitions and one typed client function
per endpoint. `vantrel check` reports what cannot be represented, and
endpoints that the TypeScript app never calls.")
# Only glibc stays dynamically linked; dpkg-shlibdeps derives the minimum
# version from the symbols the binary uses.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
