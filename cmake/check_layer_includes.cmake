# Run as a test: cmake -DROOT=<source dir> -P check_layer_includes.cmake
# Core and domain do not link Qt Widgets, Gui or Network, nor (outside core's Database) SQLiteCpp,
# so a plain include of those fails to compile there. Qt's module-prefixed form
# (<QtNetwork/QNetworkReply>) and SQLiteCpp's headers are still reachable through the system
# include folders, so this check refuses them by name.
set(qm_forbidden_includes "#include[ \t]*[<\"](QtWidgets|QtNetwork|QtGui|SQLiteCpp)/")
set(qm_offences "")
foreach(layer core domain)
  file(GLOB_RECURSE files "${ROOT}/src/${layer}/*.h" "${ROOT}/src/${layer}/*.cpp")
  foreach(file ${files})
    # Core's Database is the one place that speaks to SQLite.
    if(file MATCHES "/src/core/database/database\\.cpp$")
      continue()
    endif()
    file(STRINGS "${file}" lines REGEX "${qm_forbidden_includes}")
    foreach(line ${lines})
      string(APPEND qm_offences "  ${file}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(qm_offences)
  message(FATAL_ERROR "Core and domain include a library of a higher layer:\n${qm_offences}")
endif()
