# Finding the program and running it.

.kestal <- new.env(parent = emptyenv())

# The program: set_kestal_path() first, then KESTAL_BIN, then the PATH.
kestal_path <- function() {
  p <- .kestal$path
  if (is.null(p)) {
    env <- Sys.getenv("KESTAL_BIN", "")
    p <- if (nzchar(env)) env else unname(Sys.which("kestal"))
  }
  if (!nzchar(p)) {
    stop(start_error("the kestal program was not found. Build it from the kestal source tree ",
                     "(scripts/setup.sh builds build/kestal), then point to it with ",
                     "set_kestal_path(\"/path/to/build/kestal\") or the environment variable ",
                     "KESTAL_BIN, or put kestal on the PATH"))
  }
  if (!file.exists(p) || dir.exists(p)) {
    stop(start_error("the kestal program ", p, " does not exist; give the path of build/kestal ",
                     "with set_kestal_path() or KESTAL_BIN"))
  }
  if (file.access(p, 1L) != 0L) {
    stop(start_error("the kestal program ", p, " is not executable (chmod +x it, or give the ",
                     "path of build/kestal with set_kestal_path() or KESTAL_BIN)"))
  }
  normalizePath(p)
}

# An error of class kestal_error for a program that cannot be started
# (no exit status: it never ran).
start_error <- function(..., command = NULL) {
  structure(class = c("kestal_error", "error", "condition"),
            list(message = paste0(...), call = NULL, status = NA_integer_, stdout = "",
                 stderr = "", command = command))
}

set_kestal_path <- function(path = NULL) {
  if (is.null(path)) {
    .kestal$path <- NULL
    return(invisible(NULL))
  }
  if (!is.character(path) || length(path) != 1L || !file.exists(path) || dir.exists(path)) {
    stop("set_kestal_path(): ", paste(format(path), collapse = " "),
         " is not the path of the kestal program (build/kestal of its source tree)",
         call. = FALSE)
  }
  .kestal$path <- normalizePath(path)
  .kestal$contract <- NULL
  .kestal$contract_of <- NULL
  invisible(.kestal$path)
}

kestal_version <- function() {
  r <- run_kestal("--version", quiet = TRUE)
  sub("^\\s+|\\s+$", "", r$stdout)
}

# Runs the program with args; stderr passes through unless quiet (live with
# processx, after the end without it). Returns the status, both streams and
# the elapsed seconds; a non-zero status becomes an error of class
# kestal_error unless check = FALSE. `record`: the run.json of a run, whose
# message says why the run stopped.
run_kestal <- function(args, quiet = FALSE, check = TRUE, what = NULL, record = NULL) {
  bin <- kestal_path()
  t0 <- Sys.time()
  # options(kestal.processx = FALSE) runs through system2 even where
  # processx is installed.
  if (isTRUE(getOption("kestal.processx", TRUE)) && requireNamespace("processx", quietly = TRUE)) {
    pass <- if (quiet) NULL else function(x, proc) cat(x, file = stderr())
    r <- tryCatch(processx::run(bin, args, error_on_status = FALSE, stderr_callback = pass,
                                encoding = "UTF-8"),
                  error = function(e) {
                    # Interrupts are not errors: they pass through.
                    stop(start_error("cannot start the kestal program ", bin, ": ",
                                     conditionMessage(e), command = c(bin, args)))
                  })
    res <- list(status = r$status, stdout = r$stdout, stderr = r$stderr)
  } else {
    out <- tempfile()
    err <- tempfile()
    on.exit(unlink(c(out, err)), add = TRUE)
    status <- tryCatch(suppressWarnings(system2(bin, shQuote(args), stdout = out, stderr = err)),
                       error = function(e) {
                         stop(start_error("cannot start the kestal program ", bin, ": ",
                                          conditionMessage(e), command = c(bin, args)))
                       })
    slurp <- function(f) {
      if (!file.exists(f)) return("")
      paste0(paste(readLines(f, warn = FALSE, encoding = "UTF-8"), collapse = "\n"), "\n")
    }
    res <- list(status = status, stdout = slurp(out), stderr = slurp(err))
    if (!quiet && nzchar(res$stderr)) cat(res$stderr, file = stderr())
  }
  res$elapsed <- as.numeric(difftime(Sys.time(), t0, units = "secs"))
  res$command <- c(bin, args)
  if (check && res$status != 0) stop(kestal_error(res, what, record))
  res
}

# The program's own message: for a run that stopped, the message its record
# (run.json) keeps; else the lines of standard error it starts with "kestal"
# (a command that stops before a run has a record); else the end of its
# output.
kestal_error <- function(res, what, record = NULL) {
  lines <- function(s) strsplit(s, "\n", fixed = TRUE)[[1]]
  err <- lines(res$stderr)
  out <- lines(res$stdout)
  said <- stop_message(record)
  if (length(said) == 0L) said <- grep("^kestal", err, value = TRUE)
  if (length(said) == 0L) said <- grep("MISMATCH|MAJOR ERROR", out, value = TRUE)
  if (length(said) == 0L) said <- utils::tail(c(out, err)[nzchar(c(out, err))], 5L)
  cmd <- if (is.null(what)) "kestal" else paste("kestal", what)
  msg <- paste0(cmd, " failed (exit status ", res$status, "):\n",
                paste(sub("^\\s+", "", said), collapse = "\n"))
  structure(class = c("kestal_error", "error", "condition"),
            list(message = msg, call = NULL, status = res$status, stdout = res$stdout,
                 stderr = res$stderr, command = res$command))
}

# "kestal: MESSAGE" of a run's record that says it stopped (status
# "stopped" or "interrupted" with a message); character() otherwise.
stop_message <- function(record) {
  if (is.null(record) || !file.exists(record)) return(character())
  run <- tryCatch(jsonlite::fromJSON(record, simplifyVector = TRUE), error = function(e) NULL)
  if (!is.character(run$message) || length(run$message) != 1L ||
      identical(run$status, "finished") || identical(run$status, "running")) {
    return(character())
  }
  paste0("kestal: ", run$message)
}

# The program's contract (`kestal --version --json`): its version, its
# commands with their options, its features; NULL for a program too old to
# give one. Read once per program.
kestal_contract <- function() {
  bin <- kestal_path()
  if (is.null(.kestal$contract_of) || !identical(.kestal$contract_of, bin)) {
    r <- run_kestal(c("--version", "--json"), quiet = TRUE, check = FALSE)
    .kestal$contract <- if (r$status != 0) NULL else
      tryCatch(jsonlite::fromJSON(r$stdout, simplifyVector = FALSE), error = function(e) NULL)
    .kestal$contract_of <- bin
  }
  .kestal$contract
}

# Whether the program has the command `name` (its contract lists it).
has_command <- function(name) {
  !is.null(kestal_contract()$commands[[name]])
}

# Whether the program's command `command` takes the option `option`.
has_option <- function(command, option) {
  option %in% unlist(kestal_contract()$commands[[command]]$options)
}

# The program's results schema (`kestal schema --json`): every result
# file's columns with their types, missing rules and sets. NULL for a
# program without the command. Read once per program.
kestal_schema <- function() {
  bin <- kestal_path()
  if (!has_command("schema")) return(NULL)
  if (is.null(.kestal$schema_of) || !identical(.kestal$schema_of, bin)) {
    r <- run_kestal(c("schema", "--json"), quiet = TRUE, check = FALSE)
    .kestal$schema <- if (r$status == 0) {
      tryCatch(jsonlite::fromJSON(r$stdout, simplifyVector = FALSE), error = function(e) NULL)
    }
    .kestal$schema_of <- bin
  }
  .kestal$schema
}

# The columns of result file `name` in the schema (a data frame of name,
# type, missing, set), or NULL.
schema_columns <- function(name) {
  s <- kestal_schema()
  if (is.null(s)) return(NULL)
  for (f in s$files) {
    if (identical(f$name, name)) {
      cols <- f$columns
      return(data.frame(name = vapply(cols, `[[`, "", "name"), type = vapply(cols, `[[`, "", "type"),
                        missing = vapply(cols, `[[`, "", "missing"), set = vapply(cols, `[[`, "", "set"),
                        stringsAsFactors = FALSE))
    }
  }
  NULL
}

# The files of the schema that `writer` ("run", "bootstrap", "import") writes.
schema_files <- function(writer) {
  s <- kestal_schema()
  if (is.null(s)) return(NULL)
  names <- vapply(s$files, `[[`, "", "name")
  names[vapply(s$files, function(f) identical(f$writer, writer), logical(1))]
}

# A rule of the program's (the interval's multiplier of a standard error,
# the bound's radius), from the schema; `default` for an older program.
schema_rule <- function(name, default) {
  v <- kestal_schema()$rules[[name]]
  if (is.numeric(v) && length(v) == 1L) v else default
}
