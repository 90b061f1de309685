# Read by cpack before it makes the package: every file and archive of the
# package carries one date, so that two builds of one commit give the same
# package byte for byte. That date is SOURCE_DATE_EPOCH when it is set, else
# the date of the newest entry of the changelog, as Debian's own package
# builds take it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_KELVO_CHANGELOG}" -STimestamp
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no date for the package: dpkg-parsechangelog cannot read ${CPACK_KELVO_CHANGELOG}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
