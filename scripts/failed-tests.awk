# Reads a ctest LastTest.log and prints, for each test program that failed, its failed cases with
# the first lines of each failed check, and the case it was in when it crashed or timed out.
#   awk -f scripts/failed-tests.awk build/check/Testing/Temporary/LastTest.log
function reset() { running = ""; cases = ""; n = 0; more = 0; failed = 0 }
BEGIN { reset() }
/^[0-9]+\/[0-9]+ Test: / { name = $3; reset(); next }
/^\[ RUN      \] / { running = $4; next }
/^\[       OK \] |^\[  SKIPPED \] / { running = ""; next }
/^\[  FAILED  \] [^ ]+ \(/ { cases = cases " " $4; running = ""; next }
/: Failure$|ERROR: (Address|Leak|Thread)Sanitizer|WARNING: ThreadSanitizer|runtime error:/ {
  if (n < 20) lines[n++] = $0
  more = 4
  next
}
more > 0 { if (n < 20) lines[n++] = $0; more--; next }
/^Test Failed\./ { failed = 1; next }
/^"[^"]+" end time:/ {
  if (failed) {
    print "test " name ":" cases (running != "" ? " (ended in " running ")" : "")
    for (i = 0; i < n; i++) print "  " lines[i]
  }
  reset()
}
