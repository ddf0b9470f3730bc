# KLAVIATURA_SANITIZE applies to every target of the tree, so a sanitizer build checks
# the libraries exactly as the tests link them.
if(KLAVIATURA_SANITIZE)
  string(REPLACE ";" "," _sanitizers "${KLAVIATURA_SANITIZE}")
  add_compile_options(-fsanitize=${_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_sanitizers})
endif()
