# One library per folder of src/, each compiled against an include root of its own that holds
# only the folders it may use (symbolic links in the build tree). With one shared root a wrong
# include would still compile; here an include of a folder the layer may not see fails.
#
#   pimmsg_layer(<name> SOURCES <files...> USES <layers...> QT <modules...> [UPWARD <layers...>])
#
# <name>: the folder below src/ (the target is pimmsg_<name>).
# SOURCES: every file, listed by hand. USES: the layers it may include and link, all of them,
# not only the nearest. QT: the Qt modules it links.
# UPWARD: includes of a higher layer that are still there; tools/includes.sh lists each as
# pending, and the entry goes once the code no longer needs it.
# A layer without a .cpp file is an INTERFACE library.
set(PIMMSG_SRC ${PROJECT_SOURCE_DIR}/src)
set(PIMMSG_LAYER_ROOTS ${PROJECT_BINARY_DIR}/layers)

function(pimmsg_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES;QT;UPWARD")
    set(target pimmsg_${name})
    set(root ${PIMMSG_LAYER_ROOTS}/${name})
    # Anew each time, so that a layer taken off USES is not still seen through an old link.
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    foreach(seen IN LISTS name arg_USES arg_UPWARD)
        file(CREATE_LINK ${PIMMSG_SRC}/${seen} ${root}/${seen} SYMBOLIC)
    endforeach()

    set(sources "")
    foreach(source IN LISTS arg_SOURCES)
        list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endforeach()
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    set(qt "")
    foreach(module IN LISTS arg_QT)
        list(APPEND qt Qt6::${module})
    endforeach()
    set(uses "")
    foreach(used IN LISTS arg_USES arg_UPWARD)
        list(APPEND uses pimmsg_${used})
    endforeach()

    if(sources)
        add_library(${target} STATIC)
        target_sources(${target} PRIVATE ${arg_SOURCES})
        target_include_directories(${target} PRIVATE ${root})
        target_link_libraries(${target} PUBLIC ${uses} ${qt})
        target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
    else()
        add_library(${target} INTERFACE)
        target_sources(${target} INTERFACE ${arg_SOURCES})
        target_link_libraries(${target} INTERFACE ${uses} ${qt})
    endif()
    set_property(GLOBAL APPEND PROPERTY PIMMSG_LAYERS ${target})
endfunction()
