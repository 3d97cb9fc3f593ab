#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target into tests/fuzz/corpus/<target>/. Texts are
# written as they stand; the store files are made by the store itself (through the runner's
# --prefs) and then damaged on purpose. Run it after a build, with the runner's path:
#   tests/fuzz/make_corpus.sh build/test/tumbleplink-sim
set -euo pipefail
sim="$(realpath "${1:?usage: make_corpus.sh PATH/TO/tumbleplink-sim}")"
cd "$(dirname "$0")"
out=corpus

put() {  # put TARGET NAME TEXT: the text as it stands (printf escapes allowed)
  mkdir -p "$out/$1"
  printf -- "$3" >"$out/$1/$2"
}

# --- board_text: stored board texts, as the game writes them and as it never would.
put board_text example '3;1;|0;|2;4;1;||4;|'
put board_text empty_board '|||||'
put board_text empty_file ''
put board_text full_columns '5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|'
put board_text highest_values '29;28;|27;|0;||29;|'
put board_text value_without_sprite '30;||||'
put board_text negative_value '-1;||||'
put board_text too_few_columns '1;|2;|3;|4;'
put board_text seven_in_a_column '0;1;0;1;0;1;0;||||'
put board_text signs_and_spaces ' +3 ;|\t2;|-0;|||'
put board_text not_numbers 'x;|;|1e3;|0x1;||'
put board_text extra_columns '1;|2;|3;|4;|0;|5;6;|7;|'
put board_text text_after_last_semicolon '1;2|3|4;x|||'
put board_text out_of_int_range '99999999999999999999;|2147483648;|-2147483649;|||'
put board_text no_separators '12345'

# --- saved_game: lines of board, currentBallValue, count, levelId, CoinCount, HummerCount,
# bestCount, bestValue, the column shot (see checks.h).
put saved_game readme_chain '2;1;|0;3;|1;2;|4;|0;|\n2\n\n\n\n\n\n\n2\n'
put saved_game no_board '\n\n\n\n\n\n\n\n0\n'
put saved_game nothing_stored ''
put saved_game lost_board '5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|\n4\n900\n1\n300\n2\n1000\n64\n0\n'
put saved_game full_column_match '5;6;5;6;5;0;|1;|2;|3;|4;|\n0\n10\n\n\n\n\n\n0\n'
put saved_game rejected_board '30;||||\n4\n50\n\n\n\n\n\n0\n'
put saved_game keys_of_the_wrong_kind '1;|2;|3;|4;|0;|\nfour\nmany\nten\nrich\nnone\nbest\nbig\n1\n'
put saved_game largest_counts '4;|1;|2;|3;|0;|\n4\n2147483647\n2147483647\n2147483647\n2147483647\n2147483647\n2147483647\n0\n'
put saved_game lowest_counts '4;|1;|2;|3;|0;|\n4\n-2147483648\n-2147483648\n-2147483648\n-2147483648\n-2147483648\n-2147483648\n0\n'
put saved_game level_about_to_complete '1;|1;||||\n1\n999\n1\n200\n2\n999\n8\n0\n'
put saved_game shooter_out_of_range '0;|1;|2;|3;|4;|\n99\n\n\n\n\n\n\n4\n'
put saved_game high_values_merge '28;|28;|||\n27\n\n\n\n\n\n\n1\n'
put saved_game long_chain '0;1;2;3;|0;|1;|2;|3;|\n0\n0\n1\n0\n0\n0\n0\n1\n'
put saved_game merge_past_the_last_sprite '29;|29;|||\n29\n\n\n\n\n\n\n0\n'

# --- script_lines: the README's examples and scripts the runner's tests use.
put script_lines readme_chain 'pref currentLevelData "2;1;|0;3;|1;2;|4;|0;|"\npref currentBallValue 2\nstart\nshoot 2\nsettle\nstate      # columns [[2,1],[0,4],[1],[4],[0]], score 48\n'
put script_lines shots_and_reload 'start\nshoot 0\nsettle\nshoot 3\nsettle\nreload\nstate\n'
put script_lines queued_values 'random 0 1 2 3 4 0\nstart\nstate\n'
put script_lines value_out_of_range '# comment\n\nrandom 7\nstart\nstate\n'
put script_lines pointer 'start\npress 0.5 -4\ndrag 2.2 -4\ndrag -9 100\nrelease\nsettle\nstate\n'
put script_lines hammer 'pref bestCount 10\npref currentLevelData "1;2;2;0;||||"\nstart\ntap PowerUpSelect\nball 0 1\nsettle\nstate\n'
put script_lines loss_and_continue 'pref CoinCount 300\npref currentLevelData "5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|"\npref currentBallValue 4\nstart\nsettle\ntap ByContinue\nsettle\nstate\n'
put script_lines loss_and_give_up 'pref currentLevelData "5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|"\npref currentBallValue 4\nstart\nsettle\ntap RestartGame\nsettle\nstate\n'
put script_lines bad_lines 'bogus 1\nstart\nshoot 9\npress 1\nball 3 5\nstep -1\nstart\ntap NoSuchHandler\npref levelId 3\nstate\n'
put script_lines bytes_in_texts 'pref note "caf\xc3\xa9 \xe2\x82\xac"\npref raw "a\xffb\xc3(\x80\xed\xa0\x80\xe2\x82"\npref tab "a\tb # not a comment"\nstart\nstate\n'
put script_lines long_step 'start\nshoot 1\nstep 3600\nshoot 2\nstep 1e300\nstate\n'
put script_lines shop 'pref HummerCount 0\npref CoinCount 500\nstart\ntap PowerUpSelect\nstate\nsettle\nstate\n'

# --- replay_code: codes the game writes (random rounds played by the rules) and codes damaged
# in every way the reader names.
put replay_code worked_example 'BAABDBBBEABCBHZP'
put replay_code endless_40_actions 'BAgruBDABEABGCCECGDBQtRrLCGWRURmBCWOQIlHNGuMUPQKRtNgOOXIJJFc'
put replay_code endless_300_actions 'BA19ZBDBCABHDBCEEPAGZHEPLWAAMUAPAUISGNKSNLHIAYGJPGsLMLTKnFIMJNMQxIRPAbRBAWILXW0KYrRBUGOQYTVWVSsMERlDMPWLMWXSKbJFOPWPfDHFxVVlOHXbQWGHNjVMxlWTiRUGOAQcUMSVJNWIQATQANAEHHMfZGXJ0UAELaOOPFMFORWIFQuNfXOCdFVrCSFJSNsTVBJxMACYJVICFXELXYNOSYIEKL3saSOSlOCbSVvCbIIEWYDGEJTMHONWEIMIMLXCHHMHIDbLJLOKSALSQsBEPRGNCUXXGXAIQMNRRDXGMWkHD'
put replay_code daily_2026_12_25 'BBMFFABABBBCBABCCVEENHVKLSFSCPLOLQBWQLQKKCXGVYPSWFRUJYVSTTJPXWXSPCUVC'
put replay_code daily_first_day 'BBAAAABABCBABCBBCCOBFTSYSOGLVEPMPJNWGQGAAIKUEGEAGAFYVJF'
put replay_code daily_last_day 'BB___ABBBABBBCBBEKPMKSHURXPCXAMQPGTGIEQBVQEPYQB'
put replay_code lost_and_continued 'BAAGFGFGFAGGFGFGBGFGFGFCGGFGFGDGFGFGFAE3E'
put replay_code largest_start_score 'BA______BBDBBBEABCB'
put replay_code empty ''
put replay_code wrong_version 'CAABDBBBEABCB'
put replay_code cut_in_the_date 'BBMF'
put replay_code cut_in_the_score 'BAo'
put replay_code cut_in_the_first_board 'BAABDB'
put replay_code outside_the_alphabet 'BAA*DBBBEABCB'
put replay_code bytes_outside_ascii 'BAABDBBBEABCB\xc3\xa9\x00'
put replay_code unused_action 'BAABDBBBEABCBH4'
put replay_code value_out_of_range 'BAABeBBBEABCB'
put replay_code column_of_seven 'BAAHDDDDDDDBBBEABCB'
put replay_code first_board_merges 'BAACDDBBBEABCB'
put replay_code score_too_long 'BAgggggggABDBBBEABCB'
put replay_code score_out_of_range 'BA______CBDBBBEABCB'
put replay_code needless_score_digit 'BAgABDBBBEABCB'
put replay_code shot_refused 'BAAGFGFGFAGGFGFGBGFGFGFCGGFGFGDAEA'
put replay_code strike_at_empty_slot 'BAABDBBBEABCBr'
put replay_code action_after_loss 'BAAGFGFGFAGGFGFGBGFGFGFCGGFGFGDGFGFGFAEZ'
put replay_code continue_not_lost 'BAABDBBBEABCBH3'
put replay_code daily_hammer 'BBMFFABABBBCBABCCZ'
put replay_code daily_continue 'BBMFFABABBBCBABCC3'
put replay_code daily_other_ball 'BBMFFABABBBCBABCCA'
put replay_code daily_other_board 'BBMFFABJBCBDBEBAB'
# --- store_file: stores made by the store itself, then damaged.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/store_file"
printf 'start\nshoot 0\nsettle\nshoot 3\nsettle\n' >"$work/play.txt"
"$sim" --prefs "$work/played.db" --script "$work/play.txt" >/dev/null
printf 'pref CoinCount -40\npref empty ""\npref note "caf\xc3\xa9"\nstart\n' >"$work/keys.txt"
"$sim" --prefs "$work/keys.db" --script "$work/keys.txt" >/dev/null
cp "$work/played.db" "$out/store_file/played_round"
cp "$work/keys.db" "$out/store_file/keys_of_both_kinds"
: >"$out/store_file/empty_file"
printf 'not a database, just text\n' >"$out/store_file/plain_text"
head -c 100 "$work/played.db" >"$out/store_file/header_only"
head -c 4096 "$work/played.db" >"$out/store_file/first_page_only"
# Damage in the page header of the table's page, and in the middle of its cells.
cp "$work/played.db" "$out/store_file/table_page_damaged"
printf '\x0d\xff\xff\xff' | dd of="$out/store_file/table_page_damaged" bs=1 seek=$((4096 + 0)) conv=notrunc status=none
cp "$work/played.db" "$out/store_file/cells_damaged"
printf 'XXXXXXXXXXXXXXXX' | dd of="$out/store_file/cells_damaged" bs=1 seek=$((8192 - 200)) conv=notrunc status=none
# A page size in the header that is not a power of two.
cp "$work/played.db" "$out/store_file/bad_page_size"
printf '\x03\x00' | dd of="$out/store_file/bad_page_size" bs=1 seek=16 conv=notrunc status=none
if command -v sqlite3 >/dev/null; then
  # A database of another shape: a prefs table with other columns, and one of no table.
  sqlite3 "$work/other.db" 'CREATE TABLE prefs (a, b, c); INSERT INTO prefs VALUES (1, 2, 3);'
  cp "$work/other.db" "$out/store_file/prefs_of_another_shape"
  sqlite3 "$work/loose.db" 'CREATE TABLE prefs (key, value); INSERT INTO prefs VALUES (NULL, 1), (x'"'"'00ff'"'"', 2.5), ('"'"'big'"'"', 9999999999), ('"'"'blob'"'"', x'"'"'0102'"'"');'
  cp "$work/loose.db" "$out/store_file/prefs_without_constraints"
fi
# --- store_wal: write-ahead logs beside the valid store of CheckStoreWal (the same two keys,
# written by the store through the runner), taken while the writer still holds them open.
mkdir -p "$out/store_wal"
printf 'pref CoinCount 200\npref currentLevelData "3;1;|0;|2;4;1;||4;|"\n' >"$work/base.txt"
"$sim" --prefs "$work/base.db" --script "$work/base.txt" >/dev/null
: >"$out/store_wal/empty_log"
printf 'not a log\n' >"$out/store_wal/plain_text"
if command -v sqlite3 >/dev/null; then
  wal() {  # wal NAME SQL: the log left by SQL on a copy of the valid store
    cp "$work/base.db" "$work/w.db"
    rm -f "$work/w.db-wal" "$work/w.db-shm"
    printf '%s\n.shell cp %s %s\n' "$2" "$work/w.db-wal" "$out/store_wal/$1" | sqlite3 "$work/w.db"
  }
  wal one_write "UPDATE prefs SET value = 250 WHERE key = 'CoinCount';"
  wal three_writes "INSERT INTO prefs VALUES ('count', 48); INSERT INTO prefs VALUES ('bestValue', 64);
    UPDATE prefs SET value = '2;1;|0;4;|1;|4;|0;|' WHERE key = 'currentLevelData';"
  wal write_then_delete "INSERT INTO prefs VALUES ('HummerCount', 3); DELETE FROM prefs WHERE key = 'CoinCount';"
  head -c 32 "$out/store_wal/one_write" >"$out/store_wal/header_only"
  cp "$out/store_wal/three_writes" "$out/store_wal/frame_damaged"
  printf 'XXXXXXXX' | dd of="$out/store_wal/frame_damaged" bs=1 seek=200 conv=notrunc status=none
fi
# --- submit_body: the score server's submission bodies, with daily codes of 2026-12-25 (no
# shot, 5 shots, 40 shots) and an endless one.
code40=BBMFFABABBBCBABCCQTENMVFQIKICKGOQGGMGLVUACNVLOPDMKRAJOLIT
put submit_body daily_40_shots '{"name":"Ann","replay":"'$code40'"}'
put submit_body daily_no_shot '{"name": "  Ann B-2_ ", "replay": "BBMFFABABBBCBABCC"}'
put submit_body daily_5_shots '{"replay":"BBMFFABABBBCBABCCGYODH","name":"Zed"}'
put submit_body endless_round '{"name":"Ann","replay":"BAAAAAAAA"}'
put submit_body damaged_code '{"name":"Ann","replay":"BBMFFABABBBCBABC!"}'
put submit_body escaped_code '{"name":"\\u0041nn","replay":"\\u0042BMFFABABBBCBABCC"}'
put submit_body markup_name '{"name":"<b>Ann</b>","replay":"'$code40'"}'
put submit_body field_twice '{"name":"Ann","name":"Bob","replay":"'$code40'"}'
put submit_body wrong_types '{"name":["Ann"],"replay":7}'
put submit_body nested '{"name":"Ann","replay":"'$code40'","x":[[[[{"y":[[1]]}]]]]}'
put submit_body invalid_utf8 '{"name":"A\xff\xfe","replay":"'$code40'"}'
put submit_body not_json 'name=Ann&replay='$code40
put submit_body empty ''
# Finished rounds of 2026-12-25 (the server takes no other): 1554 and 694 points.
finished=BBMFFABABBBCBABCCBOYIRGPBNUNWFQEQBLWGVGPAMDLVJPIRAMUOYGSETEKXHXIPMKVHSRMXWTTOYYSXPY
lower=BBMFFABABBBCBABCCVEENHVKLSFSCPLOLQBWQLQKKCXGVYPSWFRUJYVSTTJPXWXSPCUVC
# --- request_path: requests through the score server's service (route, token, date, body;
# see tests/fuzz/request_checks.h), with the daily codes of 2026-12-25 above.
tokenA=0123456789abcdef0123456789ABCDEF
tokenB=fedcba9876543210fedcba9876543210
put request_path post_finished_round "POST\n$tokenA\n-\n"'{"name":"Ann","replay":"'$finished'"}'
put request_path post_same_again "POST\n$tokenA\n-\n"'{"name":"Ann","replay":"'$finished'"}'
put request_path post_copy_of_another "POST\n$tokenB\n-\n"'{"name":"Bob","replay":"'$finished'"}'
put request_path post_lower_round "POST\n$tokenB\n-\n"'{"name":"Bob","replay":"'$lower'"}'
put request_path post_endless "POST\n$tokenB\n-\n"'{"name":"Bob","replay":"BAAAAAAAA"}'
put request_path post_no_token "POST\n-\n-\n"'{"name":"Ann","replay":"'$finished'"}'
put request_path post_short_token "POST\n0123\n-\n"'{"name":"Ann","replay":"'$finished'"}'
put request_path post_markup_name "POST\n$tokenB\n-\n"'{"name":"<b>x</b>","replay":"'$finished'"}'
put request_path top_ten "TOP\n-\n2026-12-25 10"
put request_path top_no_limit "TOP\n-\n2026-12-25"
put request_path top_limit_too_high "TOP\n-\n2026-12-25 1000"
put request_path top_bad_date "TOP\n-\n2026-02-30 10"
put request_path me "ME\n$tokenA\n2026-12-25"
put request_path me_nothing_that_day "ME\n$tokenA\n2026-12-24"
put request_path me_no_token "ME\n-\n2026-12-25"
put request_path empty ''
echo "corpus written to $(pwd)/$out"
