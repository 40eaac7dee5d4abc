# Run as `cmake -P`: installs the build into a fresh prefix, checks the
# layout, writes a sample file with the installed tool, then builds
# consumer.c against the prefix twice, with pkg-config and with
# find_package(radx), and runs both on the sample. Each must print what the
# installed tool reads from the same file.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}\nexit ${rc}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(f ${INCLUDEDIR}/radx/radx.h ${INCLUDEDIR}/radx/radx_export.h
          ${LIBDIR}/libradx.so ${LIBDIR}/libv_radx.so ${LIBDIR}/libv_vexa.so ${LIBDIR}/libv_lumo.so
          ${LIBDIR}/libv_list.ini ${BINDIR}/radx ${LIBDIR}/pkgconfig/radx.pc
          ${LIBDIR}/cmake/radx/radxConfig.cmake ${LIBDIR}/cmake/radx/radxConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# Only the public headers leave the source tree.
file(GLOB headers RELATIVE ${prefix}/${INCLUDEDIR}/radx ${prefix}/${INCLUDEDIR}/radx/*)
if(NOT headers STREQUAL "radx.h;radx_export.h")
  message(FATAL_ERROR "installed headers: ${headers}")
endif()

# The sample and what the installed tool reads from it.
run(${prefix}/${BINDIR}/radx sample -o ${WORK_DIR}/samples --kind class-d)
file(GLOB samples ${WORK_DIR}/samples/*.jpg)
list(GET samples 0 sample)
run(${prefix}/${BINDIR}/radx info ${sample})
string(JSON width GET "${out}" resolution width)
string(JSON height GET "${out}" resolution height)
run(${prefix}/${BINDIR}/radx measure ${sample} --rect 0,0,${width},${height})
if(NOT out MATCHES "min (-?[0-9.]+) max (-?[0-9.]+)")
  message(FATAL_ERROR "unexpected reading: ${out}")
endif()
set(want "${width}x${height} min ${CMAKE_MATCH_1} max ${CMAKE_MATCH_2}\n")

# pkg-config, with the run path taken from the .pc file.
set(pc_env ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig)
run(${pc_env} ${PKG_CONFIG} --cflags --libs radx)
separate_arguments(flags UNIX_COMMAND "${out}")
run(${pc_env} ${PKG_CONFIG} --variable=libdir radx)
string(STRIP "${out}" libdir)
run(${C_COMPILER} -std=c11 -Wall -Werror ${SOURCE_DIR}/consumer.c -o ${WORK_DIR}/pc_consumer ${flags}
    -Wl,-rpath,${libdir})
run(${WORK_DIR}/pc_consumer ${sample})
if(NOT out STREQUAL want)
  message(FATAL_ERROR "pkg-config consumer printed '${out}', the tool read '${want}'")
endif()

# find_package(radx) and radx::radx.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake_consumer -B ${WORK_DIR}/cmake_consumer
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake_consumer)
run(${WORK_DIR}/cmake_consumer/consumer ${sample})
if(NOT out STREQUAL want)
  message(FATAL_ERROR "CMake consumer printed '${out}', the tool read '${want}'")
endif()
message(STATUS "installed radx works from pkg-config and find_package: ${want}")
