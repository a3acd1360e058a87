# Copies SRC to DST only when DST does not exist yet (user data is never overwritten).
if(NOT EXISTS "${DST}")
  file(COPY_FILE "${SRC}" "${DST}")
endif()
