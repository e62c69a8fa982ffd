# A JUCE static library links its modules privately so that their sources are compiled once.
# Anything that links the library still needs the module headers and the configuration macros,
# so they are re-exported here, the same way JUCE's own plug-in wrappers see the shared code.
function(vek_export_juce_library library)
    target_include_directories(${library} INTERFACE
        $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${library} INTERFACE
        $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
endfunction()

# Common settings for tests, benchmarks and tools.
function(vek_configure_executable target)
    target_compile_features(${target} PRIVATE cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
endfunction()
