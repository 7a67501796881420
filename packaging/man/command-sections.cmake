# Writes the help2man include that gives every command of sarnixctl its own section: the text of
# `sarnixctl COMMAND --help`, so the manual page says all the program says.
# Run with: cmake -DPROGRAM=sarnixctl -DOUTPUT=FILE -P command-sections.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE overview COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "\nCommands:\n([^\n]+\n)+" commands "${overview}")
string(REGEX MATCHALL "\n  [^\n]+" rows "${commands}")

set(sections "[COMMANDS]\n")
foreach(row IN LISTS rows)
  # The name column ends at two spaces; a group's commands have two words ("config read").
  string(REGEX MATCH "^\n  ([^ ]+( [^ ]+)?)  " ignored "${row}")
  set(name "${CMAKE_MATCH_1}")
  separate_arguments(words UNIX_COMMAND "${name}")
  execute_process(COMMAND ${PROGRAM} ${words} --help OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
  # Shown as typed; roff would take a backslash or a leading dot or quote as its own.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND sections ".SS ${name}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${sections}")
