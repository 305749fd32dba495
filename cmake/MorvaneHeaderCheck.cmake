# The engine's public headers reach no third-party library's headers, and compile alone. Each header gets a
# translation unit of its own that includes only it, with the include roots as its only include paths; a folder of
# stand-ins comes first and stops on any third-party header, whether the public header names it or reaches it
# through another. Game code that includes the engine then sees only the engine's types.
#
# Two targets use the units. morvane_header_reach, built with the tests, only preprocesses them: that is enough for
# the stand-ins and for an include that names no file, at a tenth of a compile. morvane_header_check compiles each
# alone, which also proves that a header declares what it uses; parsing the standard library once per header made
# it the largest part of the test build (a quarter of it on a busy two-core machine), so it is built on demand
# (`cmake --build build/asan --target morvane_header_check`, and `./test.sh --all`).

# Folders whose headers are checked: every folder of engine/ and the widget toolkit, except those listed below.
set(MORVANE_HEADER_CHECK_FOLDERS engine/platform engine/base engine/core engine/net engine/audio engine/physics
    engine/render ui)

# The third-party headers the project uses, with the usual ways in to each library.
set(MORVANE_FORBIDDEN_HEADERS
  zlib.h zconf.h minizip/zip.h minizip/unzip.h minizip/ioapi.h unzip.h
  SDL.h SDL_syswm.h SDL_opengl.h SDL2/SDL.h SDL2/SDL_syswm.h
  GL/gl.h GL/glext.h GL/glx.h GLES2/gl2.h GLES3/gl3.h EGL/egl.h KHR/khrplatform.h
  epoxy/gl.h epoxy/egl.h epoxy/glx.h
  ft2build.h freetype/freetype.h fontconfig/fontconfig.h
  ode/ode.h
  libavformat/avformat.h libavcodec/avcodec.h libavutil/mem.h libavutil/error.h libavutil/channel_layout.h
  libswscale/swscale.h libswresample/swresample.h
  vorbis/vorbisfile.h vorbis/vorbisenc.h vorbis/codec.h ogg/ogg.h
  glslang/Public/ShaderLang.h glslang/Public/ResourceLimits.h glslang/SPIRV/GlslangToSpv.h
  spirv_cross/spirv_cross_c.h
  wx/wx.h wx/wxprec.h)

function(morvane_header_check)
  set(root "${PROJECT_BINARY_DIR}/header-check")
  foreach(header ${MORVANE_FORBIDDEN_HEADERS})
    set(standIn "${root}/forbidden/${header}")
    if(NOT EXISTS "${standIn}")
      file(WRITE "${standIn}" "#error \"${header} reached from a public engine header\"\n")
    endif()
  endforeach()

  set(units)
  foreach(folder ${MORVANE_HEADER_CHECK_FOLDERS})
    file(GLOB headers RELATIVE "${PROJECT_SOURCE_DIR}" CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.h")
    foreach(header ${headers})
      string(MAKE_C_IDENTIFIER "${header}" unitName)
      set(unit "${root}/units/${unitName}.cpp")
      set(text "#include \"${PROJECT_SOURCE_DIR}/${header}\"\n")
      # Written only when it changes, so a fresh configure rebuilds nothing.
      if(EXISTS "${unit}")
        file(READ "${unit}" old)
      else()
        set(old "")
      endif()
      if(NOT old STREQUAL text)
        file(WRITE "${unit}" "${text}")
      endif()
      list(APPEND units "${unit}")
    endforeach()
  endforeach()

  foreach(check morvane_header_reach morvane_header_check)
    add_library(${check} OBJECT ${units})
    # No library is linked: the include paths are the roots and nothing else.
    target_include_directories(${check} BEFORE PRIVATE "${root}/forbidden")
    target_include_directories(${check} PRIVATE "${PROJECT_SOURCE_DIR}/engine" "${PROJECT_SOURCE_DIR}")
    target_compile_options(${check} PRIVATE -Wall -Wextra -g0)
  endforeach()
  # Its "objects" are the macros each unit ends with (-dM keeps them a few dozen kilobytes, where the preprocessed
  # text would be megabytes); nothing reads them.
  target_compile_options(morvane_header_reach PRIVATE -E -dM)
  set_target_properties(morvane_header_check PROPERTIES EXCLUDE_FROM_ALL ON)
endfunction()
