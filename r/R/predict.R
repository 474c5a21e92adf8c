# Vote-level values of a fit: the program's `kestal probabilities` table
# (one row per vote cast in the last pass), the probabilities alone, and the
# run's log-likelihood with its number of parameters.

# The program's table for the run in `dir` (all congresses, or one), read
# from a temporary gzip file that is removed afterwards.
vote_table <- function(dir, congress = NULL, threads = NULL) {
  if (!has_command("probabilities")) {
    stop("the kestal program has no probabilities command (build a newer one)", call. = FALSE)
  }
  out <- tempfile("probabilities", fileext = ".csv.gz")
  on.exit(unlink(out), add = TRUE)
  run_kestal(c("probabilities", dir, "--out", out, "--quiet",
               if (!is.null(congress)) c("--congress", as.integer(congress)),
               if (!is.null(threads)) c("--threads", as.integer(threads))),
             quiet = TRUE, what = "probabilities")
  con <- gzfile(out)
  utils::read.csv(con, colClasses = c(congress = "integer", rollcall = "integer", id = "integer",
                                      vote = "integer", probability = "numeric",
                                      predicted = "integer", correct = "integer"))
}

fit_dir <- function(object) {
  if (!inherits(object, "kestal_fit") || !is.character(object$dir) || !dir.exists(object$dir)) {
    stop("give a kestal_fit whose run directory still exists", call. = FALSE)
  }
  object$dir
}

predict.kestal_fit <- function(object, congress = NULL, threads = NULL, ...) {
  vote_table(fit_dir(object), congress, threads)
}

fitted.kestal_fit <- function(object, congress = NULL, threads = NULL, ...) {
  vote_table(fit_dir(object), congress, threads)$probability
}

# The number of parameters the run estimated: dims coefficients per degree
# of each legislator's time path (paths.csv's degree, which the five-congress
# rule may have lowered), spread and midpoint of every dimension for every
# estimated roll call, and the weights (beta, and the second dimension's).
# The same count `kestal compare` states.
fit_parameters <- function(object) {
  dims <- fit_dims(object)
  paths <- object$paths
  rcs <- object$rollcalls
  if (is.null(paths) || is.null(rcs)) return(NA_integer_)
  as.integer(dims * sum(paths$degree + 1L) + 2L * dims * sum(rcs$estimated == 1L) + dims)
}

logLik.kestal_fit <- function(object, ...) {
  f <- pass_fit(object)
  if (is.null(f) || nrow(f) == 0L) stop("the fit has no finished pass", call. = FALSE)
  last <- f[nrow(f), , drop = FALSE]
  structure(last$loglik, df = fit_parameters(object), nobs = as.integer(last$votes),
            class = "logLik")
}

nobs.kestal_fit <- function(object, ...) {
  f <- pass_fit(object)
  as.integer(f$votes[nrow(f)])
}
