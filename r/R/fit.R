# Fitting: write the inputs, import them, run, read the results.

kestal_fit <- function(members = NULL, votes = NULL, matrix = NULL, rollcall = NULL,
                       congress = NULL, dims = 2, degree = 1, passes = NULL, threads = NULL,
                       dir = NULL, quiet = FALSE, converge = TRUE, accelerate = TRUE,
                       columns = "extended", keep = FALSE, ...) {
  tables_given <- !is.null(members) || !is.null(votes)
  if (sum(tables_given, !is.null(matrix), !is.null(rollcall)) != 1L) {
    stop("give the member and vote tables (members, votes), a vote matrix (matrix) or ",
         "a pscl rollcall object (rollcall), one of them", call. = FALSE)
  }
  if (tables_given && (is.null(members) || is.null(votes))) {
    stop("give both the member table (members) and the vote table (votes)", call. = FALSE)
  }
  if (!is.null(congress) && tables_given) {
    stop("congress is the congress of a rollcall object or of a vote matrix without a ",
         "congress column; the member and vote tables carry theirs (choose with first, last)",
         call. = FALSE)
  }
  run_converge <- converge_options(converge, accelerate)
  columns <- match.arg(columns, c("extended", "standard"))
  # The extended columns (degree, at_bound, chamber) where the program has
  # them (its contract tells).
  run_columns <- if (columns == "extended" && has_option("run", "--columns")) c("--columns", "extended")
  if (is.null(passes)) passes <- if (isFALSE(converge)) 3L else 500L
  extra <- extra_options(list(...))
  temporary <- is.null(dir)
  if (temporary) dir <- tempfile("kestal")
  # Nothing is written into a directory that holds a run unless forced.
  if (!isTRUE(list(...)$force)) check_earlier_run(dir)
  dir.create(dir, recursive = TRUE, showWarnings = FALSE)
  if (!dir.exists(dir)) stop("cannot create the directory ", dir, call. = FALSE)
  dir <- normalizePath(dir)
  # A fit that fails in a temporary directory removes it, unless kept.
  done <- FALSE
  if (temporary && !keep) on.exit(if (!done) unlink(dir, recursive = TRUE), add = TRUE)
  tables <- file.path(dir, "tables")
  dir.create(tables, showWarnings = FALSE)

  if (tables_given) {
    inputs <- c("--members", input_files(members, tables, "members"),
                "--votes", input_files(votes, tables, "votes"))
  } else if (!is.null(matrix)) {
    # Row names as the names when the matrix has no name column (as pscl's
    # vote matrices); congress for a matrix without one.
    prepare <- function(x) {
      x <- as.data.frame(x, stringsAsFactors = FALSE)
      if (!any(c("name", "bioname") %in% names(x)) && .row_names_info(x) > 0L) {
        x <- cbind(name = rownames(x), x, stringsAsFactors = FALSE)
      }
      if (!is.null(congress) && !"congress" %in% names(x)) x <- cbind(congress = congress, x)
      number_vote_columns(x, quiet)
    }
    inputs <- c("--matrix", input_files(matrix, tables, "matrix", prepare))
  } else {
    objects <- if (inherits(rollcall, "rollcall")) list(rollcall) else rollcall
    if (!is.list(objects) || !all(vapply(objects, inherits, logical(1), "rollcall"))) {
      stop("rollcall must be a pscl rollcall object or a list of them", call. = FALSE)
    }
    if (is.null(congress) || length(congress) != length(objects)) {
      stop("give congress, the congress number of each rollcall object (",
           length(objects), " of them)", call. = FALSE)
    }
    files <- vapply(seq_along(objects), function(i) {
      write_table(rollcall_matrix(objects[[i]], congress[[i]]),
                  file.path(tables, sprintf("rollcall-%d.csv", as.integer(congress[[i]]))))
    }, character(1))
    inputs <- c("--matrix", files)
  }

  said <- function(e) stop(failed_in(e, dir, removed = temporary && !keep))
  imp <- withCallingHandlers(
    run_kestal(c("import", inputs, "--out", dir, "--dims", dims, "--degree", degree,
                 "--passes", passes, extra), quiet = quiet, what = "import"),
    kestal_error = said)
  run <- withCallingHandlers(
    run_kestal(c("run", dir, if (!is.null(threads)) c("--threads", threads),
                 if (quiet) "--quiet", run_converge, run_columns), quiet = quiet, what = "run",
               record = file.path(dir, "run.json")),
    kestal_error = said)
  fit <- kestal_read(dir)
  fit$console <- run$stdout
  fit$messages <- paste0(imp$stderr, run$stderr)
  fit$status <- run$status
  fit$elapsed <- imp$elapsed + run$elapsed
  done <- TRUE
  fit
}

# The options of `kestal run` for converge (TRUE: the program's tolerance, a
# number: that tolerance, FALSE: every pass) and accelerate (with converge).
converge_options <- function(converge, accelerate) {
  if (!(isTRUE(converge) || isFALSE(converge) ||
        (is.numeric(converge) && length(converge) == 1L && is.finite(converge) && converge > 0))) {
    stop("converge must be TRUE, FALSE or a tolerance (a number above 0, e.g. 0.001)",
         call. = FALSE)
  }
  if (!(isTRUE(accelerate) || isFALSE(accelerate))) {
    stop("accelerate must be TRUE or FALSE", call. = FALSE)
  }
  if (isFALSE(converge)) return(character())
  c(if (isTRUE(converge)) "--converge" else paste0("--converge=", format(converge, digits = 15)),
    if (accelerate) "--accelerate")
}

# The files of an earlier import or run (as the import sees them): the
# fixed-column ones, and the CSV files of the program's results schema.
earlier_inputs <- function() {
  c("KESTALSTART.DAT", "CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT", "LEGVOTES.DAT",
    "import_report.txt",
    if (is.null(kestal_schema())) "members.csv" else schema_files("import"))
}
earlier_results <- function() {
  csv <- if (is.null(kestal_schema())) {
    c("legislators.csv", "paths.csv", "rollcalls.csv", "fit.csv", "run.json", "bootstrap.csv",
      "bootstrap_paths.csv", "bootstrap_rollcalls.csv", "bootstrap_weights.csv")
  } else {
    c(schema_files("run"), "run.json", schema_files("bootstrap"))
  }
  c("KESTL21.DAT", "KESTL26.DAT", "KESTL28.DAT", "KESTL29.DAT", "KESTL40.DAT", "RCRESULT.DAT",
    "LEGRESULT.DAT", "fort.27", csv)
}

# Stops (class kestal_error, status 2, as the import would) when dir holds
# an earlier input or run, before anything is written there.
check_earlier_run <- function(dir) {
  if (!dir.exists(dir)) return(invisible())
  inputs <- earlier_inputs()
  inputs <- inputs[file.exists(file.path(dir, inputs))]
  results <- earlier_results()
  results <- results[file.exists(file.path(dir, results))]
  if (length(inputs) + length(results) == 0L) return(invisible())
  what <- c(if (length(inputs)) paste0("the input of a run (", paste(inputs, collapse = ", "), ")"),
            if (length(results)) paste0("results of a run (", paste(results, collapse = ", "), ")"))
  err <- start_error("kestal_fit(): ", normalizePath(dir), " holds ", paste(what, collapse = " and "),
                     ": a fit there would replace them (its tables/ too); give another dir, or ",
                     "force = TRUE (the import's --force) to replace the input and remove those ",
                     "results")
  err$status <- 2L
  stop(err)
}

# A failure of the fit's program: where its log is, or that the run's
# temporary directory is removed.
failed_in <- function(e, dir, removed) {
  log <- file.path(dir, "KESTL21.DAT")
  if (removed) {
    e$message <- paste0(e$message, "\n(the fit's temporary directory ", dir, " is removed",
                        if (file.exists(log)) ", with the program's log" else "",
                        "; keep = TRUE keeps it)")
    e$log <- NULL
  } else if (identical(e$command[2], "run") && file.exists(log)) {
    e$message <- paste0(e$message, "\n(the program's log: ", log, ")")
    e$log <- log
  }
  e$dir <- dir
  e
}

# The tidy CSVs of a run as data frames, typed by the program's results
# schema: text columns as text, integer and flag columns as integers, real
# and double ones as numbers (a column that is all NA, dimension 2 of a
# one-dimensional run, too). Without the schema (an older program): the
# text columns by name, the rest as read.csv guesses them.
read_result <- function(file) {
  if (!file.exists(file)) return(NULL)
  header <- names(utils::read.csv(file, nrows = 1L, check.names = FALSE))
  cols <- schema_columns(basename(file))
  if (is.null(cols)) {
    text <- intersect(header, c("name", "state_name", "state_abbrev", "party_name", "phase"))
    classes <- if (length(text) > 0L) stats::setNames(rep("character", length(text)), text) else NA
  } else {
    known <- cols[cols$name %in% header, , drop = FALSE]
    r_class <- c(text = "character", integer = "integer", flag = "integer", real = "numeric",
                 double = "numeric")
    classes <- stats::setNames(unname(r_class[known$type]), known$name)
    if (length(classes) == 0L) classes <- NA
  }
  x <- utils::read.csv(file, stringsAsFactors = FALSE, na.strings = "NA", encoding = "UTF-8",
                       check.names = FALSE, colClasses = classes)
  for (j in which(vapply(x, is.logical, logical(1)))) x[[j]] <- as.numeric(x[[j]])
  x
}

read_run_json <- function(file) {
  if (!file.exists(file)) return(NULL)
  tryCatch(jsonlite::fromJSON(file, simplifyVector = TRUE), error = function(e) {
    warning("cannot read ", file, ": ", conditionMessage(e), call. = FALSE)
    NULL
  })
}

# Full names from the member table the import wrote, by congress and id
# (a legislator's path by his last congress).
full_names <- function(x, members, congress_col) {
  if (is.null(x) || is.null(members) || !all(c("congress", "id", "name") %in% names(members))) {
    return(x)
  }
  at <- match(paste(x[[congress_col]], x$id), paste(members$congress, members$id))
  found <- !is.na(at)
  x$name[found] <- members$name[at[found]]
  x
}

# A run of more than one chamber made without --columns extended: each
# row's chamber from members.csv's chamber column, by congress and id (a
# legislator's path by his last congress).
with_chambers <- function(x, members, congress_col) {
  if (is.null(x) || is.null(members) || !"chamber" %in% names(members)) return(x)
  if ("chamber" %in% names(x) && any(!is.na(x$chamber))) return(x)
  at <- match(paste(x[[congress_col]], x$id), paste(members$congress, members$id))
  x$chamber <- as.character(members$chamber[at])
  x
}

# Whether each row's chambers ("House", "Senate", "House;Senate") hold
# `chamber`.
in_chamber <- function(values, chamber) {
  vapply(strsplit(ifelse(is.na(values), "", as.character(values)), ";", fixed = TRUE),
         function(p) chamber %in% p, logical(1))
}

# The rows of `chamber` of a run of more than one (a member of both in a
# congress among them); an error for a run of one.
chamber_rows <- function(leg, chamber, what) {
  if (!"chamber" %in% names(leg) || all(is.na(leg$chamber))) {
    stop(what, "(chamber = \"", chamber, "\"): the run has no chambers ",
         "(members.csv without a chamber column)", call. = FALSE)
  }
  leg[in_chamber(leg$chamber, chamber), , drop = FALSE]
}

kestal_read <- function(dir) {
  if (!dir.exists(dir)) stop("kestal_read(): no directory ", dir, call. = FALSE)
  dir <- normalizePath(dir)
  path <- function(name) file.path(dir, name)
  if (!file.exists(path("legislators.csv"))) {
    stop("kestal_read(): ", dir, " holds no legislators.csv (the results of a run)",
         call. = FALSE)
  }
  members <- read_result(path("members.csv"))
  run <- read_run_json(path("run.json"))
  legislators <- with_chambers(full_names(read_result(path("legislators.csv")), members, "congress"),
                               members, "congress")
  fit <- list(
    legislators = legislators,
    paths = with_chambers(full_names(read_result(path("paths.csv")), members, "last_congress"),
                          members, "last_congress"),
    rollcalls = read_result(path("rollcalls.csv")),
    fit = read_result(path("fit.csv")),
    members = members,
    bootstrap = read_result(path("bootstrap.csv")),
    bootstrap_parties = read_result(path("bootstrap_parties.csv")),
    run = run,
    console = NULL,
    messages = NULL,
    status = if (is.null(run$exit_status)) NA_integer_ else as.integer(run$exit_status),
    elapsed = run_seconds(run),
    chamber = run_chamber(dir, legislators),
    dir = dir)
  class(fit) <- "kestal_fit"
  fit
}

# The chamber of a run as the program's figures name it: the one chamber of
# legislators.csv's chamber column (the extended columns of an import that
# wrote chambers), else the run's title (line 8 of the control file) when it
# names the House or the Senate as a word, not both; NA when neither tells.
run_chamber <- function(dir, leg) {
  ch <- unique(stats::na.omit(leg$chamber))
  if (length(ch) == 1L && nzchar(ch)) return(as.character(ch))
  ctl <- file.path(dir, "KESTALSTART.DAT")
  if (!file.exists(ctl)) return(NA_character_)
  title <- readLines(ctl, n = 8L, warn = FALSE)
  if (length(title) < 8L) return(NA_character_)
  words <- strsplit(toupper(title[8]), "[^A-Z]+")[[1]]
  house <- "HOUSE" %in% words
  senate <- "SENATE" %in% words
  if (house == senate) NA_character_ else if (house) "House" else "Senate"
}

# The length of a run from run.json's start and end times.
run_seconds <- function(run) {
  if (!is.character(run$started) || !is.character(run$ended)) return(NA_real_)
  at <- function(s) as.POSIXct(sub("Z$", "", s), format = "%Y-%m-%dT%H:%M:%OS", tz = "UTC")
  as.numeric(difftime(at(run$ended), at(run$started), units = "secs"))
}

kestal_bootstrap <- function(fit, replicates, seed = NULL, threads = NULL, quiet = FALSE, ...) {
  dir <- if (inherits(fit, "kestal_fit")) fit$dir else fit
  if (!is.character(dir) || length(dir) != 1L || !dir.exists(dir)) {
    stop("kestal_bootstrap(): give a kestal_fit or the directory of a finished run",
         call. = FALSE)
  }
  if (!has_command("bootstrap")) {
    stop("the kestal program ", kestal_path(), " has no bootstrap command (its --version ",
         "--json does not list it); build a newer kestal", call. = FALSE)
  }
  r <- run_kestal(c("bootstrap", dir, "--replicates", replicates,
                    if (!is.null(seed)) c("--seed", seed),
                    if (!is.null(threads)) c("--threads", threads),
                    if (quiet) "--quiet", extra_options(list(...))),
                  quiet = quiet, what = "bootstrap")
  out <- kestal_read(dir)
  if (inherits(fit, "kestal_fit")) out[c("console", "messages")] <- fit[c("console", "messages")]
  out$bootstrap_console <- r$stdout
  out
}
