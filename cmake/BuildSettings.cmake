# The application's build-time settings, checked before anything is generated from them.
#   PANEL_KONAK        the live panel host: a lower-case host name
#   UYGULAMA_KIMLIGI   the reverse-DNS bundle identifier
#   GUNCELLEME_PUBKEY  base64 text of the Minisign public-key file that verifies update archives;
#                      left empty, it is the content of config/guncelleme.pub, read at every
#                      configure, and the file is a configure dependency
#   KOVREM_TEST_LOG    ON adds a stderr sink to the log records

set(PANEL_KONAK "kovrem.dunroyazilim.com" CACHE STRING "The live panel host (a lower-case host name)")
set(UYGULAMA_KIMLIGI "com.dunroyazilim.kovrem" CACHE STRING "Reverse-DNS bundle identifier")
set(_kovrem_pubkey_doc
    "Base64 text of the Minisign public-key file that verifies update archives (empty: config/guncelleme.pub)")
set(GUNCELLEME_PUBKEY "" CACHE STRING "${_kovrem_pubkey_doc}")
option(KOVREM_TEST_LOG "Add a stderr sink to the log records" OFF)

set(_kovrem_label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
set(_kovrem_host_ok FALSE)
string(LENGTH "${PANEL_KONAK}" _kovrem_length)
if(PANEL_KONAK MATCHES "^${_kovrem_label}(\\.${_kovrem_label})*$" AND _kovrem_length LESS_EQUAL 253)
  set(_kovrem_host_ok TRUE)
  string(REPLACE "." ";" _kovrem_labels "${PANEL_KONAK}")
  foreach(_kovrem_part IN LISTS _kovrem_labels)
    string(LENGTH "${_kovrem_part}" _kovrem_length)
    if(_kovrem_length GREATER 63)
      set(_kovrem_host_ok FALSE)
    endif()
  endforeach()
endif()
if(NOT _kovrem_host_ok)
  message(FATAL_ERROR "PANEL_KONAK must be a lower-case host name (labels of a-z, 0-9 and inner '-', "
                      "joined by '.'), not \"${PANEL_KONAK}\"")
endif()
if(NOT UYGULAMA_KIMLIGI MATCHES "^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$")
  message(FATAL_ERROR "UYGULAMA_KIMLIGI must be a reverse-DNS identifier (letters, digits and '-' "
                      "joined by '.'), not \"${UYGULAMA_KIMLIGI}\"")
endif()

set(_kovrem_pubkey_file "${PROJECT_SOURCE_DIR}/config/guncelleme.pub")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_kovrem_pubkey_file}")
file(READ "${_kovrem_pubkey_file}" _kovrem_pubkey_from_file)
string(STRIP "${_kovrem_pubkey_from_file}" _kovrem_pubkey_from_file)
# Build folders made before the key followed the file cached the file's content as the value: it
# goes back to empty, so the next change of the file reaches them too.
if(GUNCELLEME_PUBKEY STREQUAL "" OR GUNCELLEME_PUBKEY STREQUAL _kovrem_pubkey_from_file)
  set(GUNCELLEME_PUBKEY "" CACHE STRING "${_kovrem_pubkey_doc}" FORCE)
  set(GUNCELLEME_PUBKEY "${_kovrem_pubkey_from_file}")
  set(_kovrem_pubkey_source "${_kovrem_pubkey_file}")
else()
  set(_kovrem_pubkey_source "GUNCELLEME_PUBKEY")
endif()
if(NOT GUNCELLEME_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "The updater's public key from ${_kovrem_pubkey_source} must be base64 text")
endif()
