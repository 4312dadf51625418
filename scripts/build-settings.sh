# The way both README commands configure a build folder, sourced by
# scripts/run-demo.sh and scripts/test-all.sh: with the same generator, compiler
# cache, flags and build type, the test command after the demo compiles only
# what the demo did not, and a second run of either reuses the first's objects.
#   configure BUILD_FOLDER [CMAKE_ARGUMENTS...]
# normal_build holds the arguments of the normal build in `build/`.

# Ninja keeps every core busy across the targets (Make waits for a library
# before compiling what uses it); a build folder made by another generator keeps it.
configure() {
    local build=$1
    shift
    local generator=()
    if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        generator=(-G Ninja)
    fi
    cmake -S . -B "$build" "${generator[@]}" "${launcher[@]}" "${toolchain_flags[@]}" "$@" >/dev/null
}

# The compiler passes its stages their text through pipes rather than files,
# and the programs are linked with lld where it is installed (it links the
# sanitizer builds' large programs several times faster than the default linker).
toolchain_flags=("-DCMAKE_C_FLAGS=${CFLAGS:-} -pipe" "-DCMAKE_CXX_FLAGS=${CXXFLAGS:-} -pipe")
if command -v ld.lld >/dev/null; then
    toolchain_flags+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
        -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fi

# The compiler cache, where installed: a second run, in this clone or another
# on the machine, compiles only what changed. Paths are taken relative to the
# clone so that clones elsewhere share the cache; the cache stays where the
# user's configuration (else ccache itself) keeps it, ~/.cache/ccache by default.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    # The compiler's own list of headers decides a hit, so a miss costs no extra preprocessing.
    export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
    # Sources compiled with a precompiled header are cached too.
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi

# The normal build: optimised with debugging lines, each target's sources
# compiled a batch at a time (a unity build), the tests' own code with -Og.
normal_build=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON -DNIMBREL_TESTS_OPTIMIZATION=-Og)
