# Run at install time (install(SCRIPT)): writes the desktop entry whose Exec line starts the
# installed program, under the prefix given to `cmake --install --prefix` (not the one the build
# was configured with). Expects MORVELT_DESKTOP_TEMPLATE, MORVELT_DESKTOP_STAGE, MORVELT_BINDIR
# and MORVELT_DATADIR.
set(program "${CMAKE_INSTALL_PREFIX}/${MORVELT_BINDIR}/morvelt")
# The Exec argument, quoted as desktop entries quote it: inside the quotes '"', '`', '$' and
# '\' take a backslash; then the value's own escaping doubles every backslash; '%' is "%%".
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
set(quoted "\"${quoted}\"")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" MORVELT_EXEC "${quoted}")
configure_file("${MORVELT_DESKTOP_TEMPLATE}" "${MORVELT_DESKTOP_STAGE}/com.hollowmarsh.morvelt.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${MORVELT_DATADIR}/applications" TYPE FILE
     FILES "${MORVELT_DESKTOP_STAGE}/com.hollowmarsh.morvelt.desktop")
