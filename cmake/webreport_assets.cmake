# The files the browser report inlines, built into kestal_webreport: the glue
# script web/report.js always, and the chart libraries of web/node_modules
# (Vega, Vega-Lite, vega-embed at the versions pinned by web/package-lock.json,
# installed by scripts/setup.sh with npm ci) when they are installed at
# configure time. Without them kestal still builds and `kestal report` says
# how to get them. The licences of every installed package are gathered into
# one text (identical texts once, with the packages they cover), which the
# report shows.
set(kestal_web ${PROJECT_SOURCE_DIR}/web)
set(kestal_web_libs ${kestal_web}/node_modules/vega/build/vega.min.js
                    ${kestal_web}/node_modules/vega-lite/build/vega-lite.min.js
                    ${kestal_web}/node_modules/vega-embed/build/vega-embed.min.js)
set(KESTAL_WEB_LIBRARIES 1)
foreach(f IN LISTS kestal_web_libs)
  if(NOT EXISTS ${f})
    set(KESTAL_WEB_LIBRARIES 0)
  endif()
endforeach()

set(kestal_licences ${CMAKE_BINARY_DIR}/webreport_licences.txt)
set(kestal_empty ${CMAKE_BINARY_DIR}/webreport_empty.txt)
file(WRITE ${kestal_empty} "")
if(KESTAL_WEB_LIBRARIES)
  set(versions "")
  foreach(p vega vega-lite vega-embed)
    file(READ ${kestal_web}/node_modules/${p}/package.json pj)
    string(JSON v GET "${pj}" version)
    list(APPEND versions "${p} ${v}")
  endforeach()
  list(JOIN versions ", " versions)
  message(STATUS "Report chart libraries: ${versions} (web/node_modules)")
  # The packages of the lock file that the libraries need (not the test
  # tools, which the lock file marks "dev").
  file(READ ${kestal_web}/package-lock.json lock)
  string(JSON npk LENGTH "${lock}" packages)
  math(EXPR last "${npk} - 1")
  set(lic_files "")
  foreach(i RANGE ${last})
    string(JSON key MEMBER "${lock}" packages ${i})
    if(key STREQUAL "")
      continue()
    endif()
    string(JSON dev ERROR_VARIABLE no_dev GET "${lock}" packages ${key} dev)
    if(dev STREQUAL "ON" OR dev STREQUAL "TRUE" OR dev STREQUAL "true")
      continue()
    endif()
    file(GLOB lic ${kestal_web}/${key}/LICENSE* ${kestal_web}/${key}/LICENCE*)
    list(APPEND lic_files ${lic})
  endforeach()
  list(SORT lic_files)
  set(hashes "")
  foreach(f IN LISTS lic_files)
    file(READ ${f} text)
    string(SHA256 h "${text}")
    get_filename_component(dir ${f} DIRECTORY)
    file(RELATIVE_PATH pkg ${kestal_web}/node_modules ${dir})
    string(REPLACE "node_modules/" "" pkg "${pkg}")
    if(NOT h IN_LIST hashes)
      list(APPEND hashes ${h})
      set(text_${h} "${text}")
    endif()
    list(APPEND pkgs_${h} ${pkg})
  endforeach()
  set(out "The chart libraries inlined in this page are ${versions}, from the npm registry. They and the packages they depend on (their builds bundle some of them) come under these licences.\n")
  foreach(h IN LISTS hashes)
    list(JOIN pkgs_${h} ", " names)
    string(APPEND out "\n==== ${names} ====\n\n${text_${h}}\n")
  endforeach()
  file(WRITE ${kestal_licences} "${out}")
  set(KESTAL_WEB_VEGA ${kestal_web}/node_modules/vega/build/vega.min.js)
  set(KESTAL_WEB_VEGA_LITE ${kestal_web}/node_modules/vega-lite/build/vega-lite.min.js)
  set(KESTAL_WEB_VEGA_EMBED ${kestal_web}/node_modules/vega-embed/build/vega-embed.min.js)
  # A later npm ci (another pinned version) configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kestal_web}/package-lock.json
               ${kestal_web}/node_modules/.package-lock.json)
else()
  message(STATUS "Report chart libraries: not installed (scripts/setup.sh runs npm ci in web/); "
                 "kestal report will say so")
  file(WRITE ${kestal_licences} "")
  set(KESTAL_WEB_VEGA ${kestal_empty})
  set(KESTAL_WEB_VEGA_LITE ${kestal_empty})
  set(KESTAL_WEB_VEGA_EMBED ${kestal_empty})
  # Configure again once they are installed.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kestal_web})
endif()
set(KESTAL_WEB_GLUE ${kestal_web}/report.js)
set(KESTAL_WEB_LICENCES ${kestal_licences})
configure_file(${PROJECT_SOURCE_DIR}/src/webreport/assets.cpp.in ${CMAKE_BINARY_DIR}/webreport_assets.cpp @ONLY)
target_sources(kestal_webreport PRIVATE ${CMAKE_BINARY_DIR}/webreport_assets.cpp)
# The object embeds the files with .incbin: rebuild it when one changes.
set_source_files_properties(${CMAKE_BINARY_DIR}/webreport_assets.cpp PROPERTIES OBJECT_DEPENDS
  "${KESTAL_WEB_VEGA};${KESTAL_WEB_VEGA_LITE};${KESTAL_WEB_VEGA_EMBED};${KESTAL_WEB_GLUE};${KESTAL_WEB_LICENCES}")
