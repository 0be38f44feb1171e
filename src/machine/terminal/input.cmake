# Terminal input: the key decoder and the hot-key scanner.
add_library(zcg_terminal_input key_decoder.cpp hot_key_scanner.cpp)
target_link_libraries(zcg_terminal_input PUBLIC zcg_console)
