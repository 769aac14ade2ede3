# Makes the disc folder afresh: the content folder exactly, beside the executables.
#   cmake -DCONTENT=folder -DFOLDER=disc-folder "-DPROGRAMS=executable;..." -P lay_out.cmake
if(NOT IS_DIRECTORY "${CONTENT}")
  message(FATAL_ERROR "no content folder '${CONTENT}': set ANAIS_DISC_CONTENT to the folder that holds html/ and sons/")
endif()
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
file(COPY "${CONTENT}/" DESTINATION "${FOLDER}")
file(COPY ${PROGRAMS} DESTINATION "${FOLDER}")
