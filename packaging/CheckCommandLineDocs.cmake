# Included by app/CheckInstall.cmake once the tree is installed into PREFIX:
# each program's manual page describes every option its --help names (and
# korvane-cli's every command), and the bash completion of korvane-cli loads,
# completes a command, offers every option that --help gives each command
# and offers trend files by their extensions. COMPLETE_WORDS is
# packaging/CompleteWords.bash.

# The options (-x, --name) that a text names, each once.
function(korvane_options_named text variable)
  # Brackets would group list items, so they and the other marks of a
  # synopsis become blanks first.
  foreach(mark "[" "]" "|" "(" ")" "\n")
    string(REPLACE "${mark}" " " text "${text}")
  endforeach()
  string(REGEX MATCHALL " --?[a-zA-Z][-a-zA-Z0-9]*" found " ${text}")
  string(REPLACE " " "" options "${found}")
  list(REMOVE_DUPLICATES options)
  set(${variable} "${options}" PARENT_SCOPE)
endfunction()

function(korvane_help program variable)
  execute_process(COMMAND "${PREFIX}/bin/${program}" --help
    RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE help)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} --help failed (${result}):\n${help}")
  endif()
  set(${variable} "${help}" PARENT_SCOPE)
endfunction()

# The manual page's text with roff's escapes of "-" and its font changes undone.
function(korvane_man_text page variable)
  set(gz "${PREFIX}/share/man/man1/${page}.1.gz")
  if(NOT EXISTS "${gz}")
    message(FATAL_ERROR "missing after install: share/man/man1/${page}.1.gz")
  endif()
  execute_process(COMMAND gzip -dc "${gz}" RESULT_VARIABLE result OUTPUT_VARIABLE roff)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "share/man/man1/${page}.1.gz is not gzip data")
  endif()
  string(REPLACE "\\-" "-" roff "${roff}")
  string(REGEX REPLACE "\\\\f[BIRP]" "" roff "${roff}")
  set(${variable} "${roff}" PARENT_SCOPE)
endfunction()

function(korvane_check_man_page program)
  korvane_help(${program} help)
  korvane_man_text(${program} man)
  korvane_options_named("${help}" options)
  if(program STREQUAL "korvane-cli")
    string(REGEX MATCHALL "\n  korvane-cli [a-z]+" commands "${help}")
    string(REPLACE "\n  korvane-cli " "" commands "${commands}")
    list(APPEND options ${commands})
  endif()
  set(missing)
  foreach(word IN LISTS options)
    string(REGEX MATCH "(^|[^-a-zA-Z0-9])${word}([^-a-zA-Z0-9]|$)" described "${man}")
    if(NOT described)
      list(APPEND missing "${word}")
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "${program} --help names ${missing}, which packaging/man/${program}.1 "
      "does not describe")
  endif()
endfunction()

korvane_check_man_page(korvane-cli)
if(EXISTS "${PREFIX}/bin/korvane")
  korvane_check_man_page(korvane)
endif()
# man's own check of the page, where man is installed.
find_program(man man)
if(man)
  foreach(page korvane-cli korvane)
    if(EXISTS "${PREFIX}/share/man/man1/${page}.1.gz")
      execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 MANWIDTH=80
          "${man}" --warnings -E UTF-8 -l "${PREFIX}/share/man/man1/${page}.1.gz"
        RESULT_VARIABLE result OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings)
      if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT rendered MATCHES "NAME")
        message(FATAL_ERROR "man rejects share/man/man1/${page}.1.gz (${result}):\n${warnings}")
      endif()
    endif()
  endforeach()
endif()

# Completion: what the installed script offers for the words of a command line.
set(completion "${PREFIX}/share/bash-completion/completions/korvane-cli")
if(NOT EXISTS "${completion}")
  message(FATAL_ERROR "missing after install: share/bash-completion/completions/korvane-cli")
endif()
set(completionFolder "${PREFIX}/../completion-check")
file(REMOVE_RECURSE "${completionFolder}")
file(MAKE_DIRECTORY "${completionFolder}/sub")
file(TOUCH "${completionFolder}/TANK.HST" "${completionFolder}/TANK.000" "${completionFolder}/notes.txt")
# line: the words after "korvane-cli "; a blank at its end asks for a new word.
function(korvane_completions variable line)
  execute_process(COMMAND bash "${COMPLETE_WORDS}" "${completion}" "korvane-cli ${line}"
    WORKING_DIRECTORY "${completionFolder}"
    RESULT_VARIABLE result OUTPUT_VARIABLE offered ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "bash completion of 'korvane-cli ${line}' failed (${result}):\n${errors}")
  endif()
  string(REGEX REPLACE "\n$" "" offered "${offered}")
  string(REPLACE "\n" ";" offered "${offered}")
  set(${variable} "${offered}" PARENT_SCOPE)
endfunction()
function(korvane_expect_completions expected line)
  korvane_completions(offered "${line}")
  if(NOT offered STREQUAL expected)
    message(FATAL_ERROR "bash completion of 'korvane-cli ${line}' offers '${offered}', "
      "not '${expected}'")
  endif()
endfunction()
korvane_expect_completions("export" "ex")
korvane_expect_completions("sub;TANK.HST" "export ")
korvane_expect_completions("sub;TANK.000" "samples ")
korvane_expect_completions("viewer;tidy" "export --format ")
# Every option that a command's lines of --help name is offered after "-".
korvane_help(korvane-cli help)
# A command's lines: its synopsis and the lines of options that go on it.
string(REGEX MATCHALL "\n  korvane-cli [a-z]+[^\n]*(\n      \\[[^\n]*)*" synopses "${help}")
foreach(synopsis IN LISTS synopses)
  string(REGEX MATCH "korvane-cli ([a-z]+)" command "${synopsis}")
  set(command "${CMAKE_MATCH_1}")
  korvane_options_named("${synopsis}" options)
  korvane_completions(offered "${command} -")
  foreach(option IN LISTS options)
    if(NOT option IN_LIST offered)
      message(FATAL_ERROR "bash completion of 'korvane-cli ${command} -' lacks ${option}: "
        "packaging/completion/korvane-cli.bash")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${completionFolder}")
