# Terminal input: the key decoder and the hot-key scanner.
add_library(zcg_terminal_input key_decoder.cpp hot_key_scanner.cpp pc_keys.cpp)
target_link_libraries(zcg_terminal_input PUBLIC zcg_console)
zcg_add_tests(terminal_input_tests SOURCES key_decoder_test.cpp hot_key_scanner_test.cpp LIBS zcg_terminal_input)
