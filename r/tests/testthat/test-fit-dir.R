# kestal_fit() and its directory and program: the options of convergence as
# the run gets them, nothing replaced in the directory of a finished fit, a
# temporary directory removed after a failure unless kept, and a program that
# cannot be started raising a kestal_error.

# A stand-in for the program: it writes its arguments, one call a line, to
# $FAKE_LOG; `import` succeeds, `run` writes a run log and stops with status 1.
with_fake_program <- function(code) {
  bin <- file.path(tempfile("fake"), "kestal")
  dir.create(dirname(bin))
  writeLines(c("#!/bin/sh", "echo \"$*\" >> \"$FAKE_LOG\"", "if [ \"$1\" = run ]; then",
               "  echo \"THE RUN LOG\" > \"$2/KESTL21.DAT\"",
               "  echo \"kestal: the estimation stopped\" >&2", "  exit 1", "fi", "exit 0"), bin)
  Sys.chmod(bin, "755")
  log <- tempfile("calls")
  old <- Sys.getenv(c("KESTAL_BIN", "FAKE_LOG"))
  on.exit(do.call(Sys.setenv, as.list(old)))
  Sys.setenv(KESTAL_BIN = bin, FAKE_LOG = log)
  set_kestal_path(NULL)
  calls <- function() {
    if (!file.exists(log)) return(character())
    on.exit(unlink(log))
    readLines(log)
  }
  code(calls)
}

# Two empty tables (the stand-in reads nothing).
fake_tables <- function() {
  files <- c(tempfile(fileext = ".csv"), tempfile(fileext = ".csv"))
  file.create(files)
  list(members = files[1], votes = files[2])
}

test_that("converge and accelerate reach the run, and set the passes", {
  cases <- list(
    list(given = list(), passes = "500", run = "--converge --accelerate"),
    list(given = list(converge = 0.0005), passes = "500", run = "--converge=5e-04 --accelerate"),
    list(given = list(converge = TRUE, accelerate = FALSE), passes = "500", run = "--converge"),
    list(given = list(converge = TRUE, passes = 40), passes = "40", run = "--converge --accelerate"),
    list(given = list(converge = FALSE), passes = "3", run = ""),
    list(given = list(converge = FALSE, accelerate = TRUE, passes = 7), passes = "7", run = ""))
  with_fake_program(function(calls) {
    for (case in cases) {
      dir <- tempfile("run")
      err <- tryCatch(do.call(kestal_fit, c(fake_tables(), dir = dir, quiet = TRUE, case$given)),
                      error = identity)
      expect_s3_class(err, "kestal_error")
      # (Its contract asked first: the stand-in gives none, so no --columns.)
      got <- grep("^--version --json", calls(), value = TRUE, invert = TRUE)
      info <- paste(deparse(case$given), collapse = "")
      expect_equal(sub(".*--passes ([^ ]+).*", "\\1", got[1]), case$passes, info = info)
      expect_equal(got[2], trimws(paste("run", normalizePath(dir), "--quiet", case$run)),
                   info = info)
    }
    # Bad values stop before anything runs or is written.
    for (bad in list(list(converge = "yes"), list(converge = -0.001), list(converge = NA_real_),
                     list(converge = 0), list(converge = c(0.1, 0.2)), list(accelerate = NA))) {
      dir <- tempfile("run")
      expect_error(do.call(kestal_fit, c(fake_tables(), dir = dir, quiet = TRUE, bad)),
                   "converge|accelerate")
      expect_false(dir.exists(dir))
    }
    expect_equal(calls(), character())
  })
})

test_that("a failed fit removes its temporary directory unless kept, and names the program's log", {
  with_fake_program(function(calls) {
    err <- tryCatch(do.call(kestal_fit, c(fake_tables(), quiet = TRUE)), error = identity)
    expect_s3_class(err, "kestal_error")
    expect_false(dir.exists(err$dir))
    expect_match(conditionMessage(err),
                 paste0("the fit's temporary directory ", err$dir,
                        " is removed, with the program's log; keep = TRUE keeps it"), fixed = TRUE)
    for (kept in list(list(keep = TRUE), list(dir = tempfile("mine")))) {
      err <- tryCatch(do.call(kestal_fit, c(fake_tables(), quiet = TRUE, kept)), error = identity)
      expect_s3_class(err, "kestal_error")
      log <- file.path(err$dir, "KESTL21.DAT")
      expect_equal(err$log, log)
      expect_equal(readLines(log), "THE RUN LOG")
      expect_match(conditionMessage(err), paste0("(the program's log: ", log, ")"), fixed = TRUE)
      expect_true(dir.exists(file.path(err$dir, "tables")))
    }
  })
})

# A stand-in program from the lines of its shell script, as KESTAL_BIN.
with_script <- function(lines, code) {
  bin <- file.path(tempfile("fake"), "kestal")
  dir.create(dirname(bin))
  writeLines(c("#!/bin/sh", lines), bin)
  Sys.chmod(bin, "755")
  old <- Sys.getenv("KESTAL_BIN")
  on.exit(Sys.setenv(KESTAL_BIN = old))
  Sys.setenv(KESTAL_BIN = bin)
  set_kestal_path(NULL)
  code()
}

test_that("the commands and the stop message come from the contract and run.json, not the text", {
  # A program whose --help lists everything and whose contract lists summary
  # only; its run leaves a record that says why it stopped, and standard
  # error says something else.
  with_script(c(
    "if [ \"$1\" = --version ] && [ \"$2\" = --json ]; then",
    "  echo '{\"program\": \"kestal\", \"commands\": {\"summary\": {\"arguments\": [\"DIR\"], \"options\": [\"--csv\"]}}}'",
    "  exit 0",
    "fi",
    "if [ \"$1\" = --help ]; then printf '  bootstrap\\n  probabilities\\n  summary\\n'; exit 0; fi",
    "if [ \"$1\" = run ]; then",
    "  printf '{\"status\": \"stopped\", \"exit_status\": 1, \"message\": \"MISMATCH ON NON-MISSING DATA\"}\\n' > \"$2/run.json\"",
    "  echo 'kestal: something else' >&2",
    "  exit 1",
    "fi",
    "exit 0"), function() {
      expect_true(kestal:::has_command("summary"))
      expect_false(kestal:::has_command("bootstrap"))
      expect_true(kestal:::has_option("summary", "--csv"))
      expect_false(kestal:::has_option("summary", "--json"))
      dir <- tempfile("run")
      dir.create(dir)
      err <- tryCatch(kestal:::run_kestal(c("run", dir), quiet = TRUE, what = "run",
                                          record = file.path(dir, "run.json")), error = identity)
      expect_equal(conditionMessage(err),
                   "kestal run failed (exit status 1):\nkestal: MISMATCH ON NON-MISSING DATA")
      # A record of a run that finished says nothing: standard error's lines are the message.
      finished <- file.path(dir, "finished.json")
      writeLines('{"status": "finished", "exit_status": 0}', finished)
      expect_equal(kestal:::stop_message(finished), character())
      err <- tryCatch(kestal:::run_kestal(c("run", dir), quiet = TRUE, what = "run", record = finished),
                      error = identity)
      expect_equal(conditionMessage(err), "kestal run failed (exit status 1):\nkestal: something else")
    })
  # A program too old to give a contract has none of the commands.
  with_script("exit 2", function() expect_false(kestal:::has_command("summary")))
})

test_that("a fit into the directory of a finished one replaces nothing", {
  skip_without_kestal()
  ex <- example_tables()
  dir <- tempfile("run")
  kestal_fit(members = file.path(ex, "members.csv"), votes = file.path(ex, "votes.csv.gz"),
             dims = 1, degree = 0, passes = 1, dir = dir, quiet = TRUE, converge = FALSE)
  writeLines("THE EARLIER FIT'S TABLE", file.path(dir, "tables", "members.csv"))
  files <- file.path(dir, c("legislators.csv", "paths.csv", "rollcalls.csv", "fit.csv",
                            "KESTALSTART.DAT"))
  before <- lapply(files, readLines)
  m <- read.csv(file.path(ex, "members.csv"), encoding = "UTF-8")
  v <- read.csv(gzfile(file.path(ex, "votes.csv.gz")))
  err <- tryCatch(kestal_fit(members = m[1:50, ], votes = v, dir = dir, quiet = TRUE,
                             converge = FALSE), error = identity)
  expect_s3_class(err, "kestal_error")
  expect_equal(err$status, 2L)
  expect_match(conditionMessage(err), "holds the input of a run .* force = TRUE")
  expect_equal(readLines(file.path(dir, "tables", "members.csv")), "THE EARLIER FIT'S TABLE")
  expect_false(file.exists(file.path(dir, "tables", "votes.csv")))
  expect_identical(lapply(files, readLines), before)
})

test_that("a program that exists but is not executable is a kestal_error", {
  not_executable <- tempfile("kestal")
  writeLines(c("#!/bin/sh", "exit 0"), not_executable)
  Sys.chmod(not_executable, "644")
  old <- Sys.getenv("KESTAL_BIN")
  on.exit(Sys.setenv(KESTAL_BIN = old))
  set_kestal_path(NULL)
  Sys.setenv(KESTAL_BIN = not_executable)
  for (processx in c(TRUE, FALSE)) {
    withr_options <- options(kestal.processx = processx)
    err <- tryCatch(kestal_version(), error = identity)
    expect_s3_class(err, "kestal_error")
    expect_match(conditionMessage(err), "is not executable")
    expect_true(is.na(err$status))
    err <- tryCatch(do.call(kestal_fit, c(fake_tables(), quiet = TRUE)), error = identity)
    expect_s3_class(err, "kestal_error")
    expect_match(conditionMessage(err), "is not executable")
    options(withr_options)
  }
})

test_that("a fit with the defaults ends converged", {
  skip_without_converge()
  ex <- example_tables()
  fit <- kestal_fit(members = file.path(ex, "members.csv"), votes = file.path(ex, "votes.csv.gz"),
                    dims = 1, degree = 0, quiet = TRUE)
  expect_true(fit$run$converged)
  expect_gt(fit$run$passes_run, 1)
  expect_lt(fit$run$passes_run, 500)
  expect_true(all(c("--converge", "--accelerate") %in% fit$run$command))
})

test_that("summary() passes on the program's warnings", {
  skip_without_kestal()
  if (!kestal:::has_command("summary")) skip("summary (the program has no summary command)")
  ex <- example_tables()
  dir <- tempfile("run")
  kestal_fit(members = file.path(ex, "members.csv"), votes = file.path(ex, "votes.csv.gz"),
             dims = 1, degree = 0, passes = 1, dir = dir, quiet = TRUE, converge = FALSE)
  record <- readLines(file.path(dir, "run.json"))
  writeLines(sub("\"status\": \"finished\"", "\"status\": \"interrupted\"", record),
             file.path(dir, "run.json"))
  expect_warning(s <- summary(kestal_read(dir)),
                 "is not finished \\(.*run.json: status \"interrupted\"\\)")
  expect_false(is.null(s$program))
})
