# Checks that README.md shows EXAMPLE's whole source as one of its ```cpp blocks, unchanged.
# Arguments: README, EXAMPLE.
file(READ ${README} readme)
file(READ ${EXAMPLE} example)
string(FIND "${readme}" "```cpp\n${example}```\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md has no ```cpp block that is ${EXAMPLE} as it stands: copy the file into it again")
endif()
