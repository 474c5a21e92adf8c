# Methods of kestal_fit: every number shown is one of the program's, except
# the party medians of summary() when the program has no summary command
# (medians of the positions it returned, for presentation).

# The position columns that hold values (dimension 2 is NA in one dimension).
position_columns <- function(leg) {
  dims <- intersect(c("dim1", "dim2"), names(leg))
  dims[vapply(dims, function(d) any(!is.na(leg[[d]])), logical(1))]
}

fit_dims <- function(x) {
  d <- x$run$control$dimensions
  if (is.numeric(d)) as.integer(d) else length(position_columns(x$legislators))
}

# The fit at the end of each pass (fit.csv's legislators rows).
pass_fit <- function(x) {
  f <- x$fit
  if (is.null(f)) return(NULL)
  if ("phase" %in% names(f)) f <- f[f$phase == "legislators", , drop = FALSE]
  rownames(f) <- NULL
  f
}

print.kestal_fit <- function(x, ...) {
  leg <- x$legislators
  cat("kestal fit in ", x$dir, "\n", sep = "")
  cat(sprintf("  %d legislator-congress rows, %d legislators, congresses %s, %d dimension(s)\n",
              nrow(leg), length(unique(leg$id)),
              paste(unique(range(leg$congress)), collapse = "-"), fit_dims(x)))
  f <- pass_fit(x)
  if (!is.null(f) && nrow(f) > 0L) {
    last <- f[nrow(f), , drop = FALSE]
    cat(sprintf("  pass %d: log-likelihood %.3f, proportion correct %.4f, gmp %.4f\n",
                as.integer(last$pass), last$loglik, last$proportion_correct, last$gmp))
  }
  if (!is.null(x$run)) {
    conv <- x$run$converged
    cat("  converged:", if (is.null(conv) || is.na(conv)) "not tested (no tolerance)" else conv,
        "\n")
  }
  if (!is.na(x$status %||% NA)) {
    cat(sprintf("  exit status %d", as.integer(x$status)),
        if (!is.na(x$elapsed %||% NA)) sprintf(", %.1f s", x$elapsed), "\n", sep = "")
  }
  if (!is.null(x$bootstrap)) cat("  bootstrap: bootstrap.csv present\n")
  invisible(x)
}

# Party medians of the returned positions by congress, with the members counted.
party_medians <- function(leg) {
  dims <- position_columns(leg)
  if (length(dims) == 0L || nrow(leg) == 0L) return(NULL)
  by <- list(congress = leg$congress, party = leg$party)
  med <- stats::aggregate(leg[dims], by = by, FUN = stats::median, na.rm = TRUE)
  n <- stats::aggregate(list(members = leg$id), by = by, FUN = length)
  out <- merge(n, med, by = c("congress", "party"))
  if ("party_name" %in% names(leg)) {
    out$party_name <- leg$party_name[match(out$party, leg$party)]
    out <- out[c("congress", "party", "party_name", "members", dims)]
  }
  out <- out[order(out$congress, out$party), , drop = FALSE]
  rownames(out) <- NULL
  out
}

# The party rows of the program's summary table (congress, party,
# party_name, members, dim1_median, ...; party NA is the whole congress) in
# the layout of party_medians().
program_medians <- function(tab) {
  if (!all(c("congress", "party") %in% names(tab))) return(NULL)
  rows <- tab[!is.na(tab$party), , drop = FALSE]
  dims <- grep("^dim[12]_median$", names(rows), value = TRUE)
  dims <- dims[vapply(dims, function(d) any(!is.na(rows[[d]])), logical(1))]
  out <- rows[intersect(c("congress", "chamber", "party", "party_name", "members"), names(rows))]
  for (d in dims) out[[sub("_median$", "", d)]] <- rows[[d]]
  rownames(out) <- NULL
  out
}

summary.kestal_fit <- function(object, chamber = NULL, ...) {
  leg <- object$legislators
  if (!is.null(chamber)) leg <- chamber_rows(leg, chamber, "summary")
  conv <- if (is.null(object$run)) NULL else object$run$converged %||% NA
  s <- list(dir = object$dir, dims = fit_dims(object), fit = pass_fit(object),
            converged = conv, status = object$run$status,
            program = NULL, party_medians = NULL)
  # The program's own summary table where it has one.
  # (A fit read where the program is not installed still has a summary.)
  if (tryCatch(has_command("summary"), error = function(e) FALSE)) {
    r <- run_kestal(c("summary", object$dir, "--csv"), quiet = TRUE, check = FALSE)
    # The program's warnings (a run not finished, files that disagree) as R's.
    said <- grep("^kestal: warning: ", strsplit(r$stderr, "\n", fixed = TRUE)[[1]], value = TRUE)
    for (w in said) warning(sub("^kestal: warning: ", "", w), call. = FALSE)
    if (r$status == 0) {
      s$program <- tryCatch(utils::read.csv(text = r$stdout, stringsAsFactors = FALSE,
                                            check.names = FALSE),
                            error = function(e) NULL)
    }
  }
  # One chamber of a run of more than one: the program's rows of it.
  if (!is.null(chamber) && !is.null(s$program) && "chamber" %in% names(s$program)) {
    s$program <- s$program[!is.na(s$program$chamber) & s$program$chamber == chamber, , drop = FALSE]
    rownames(s$program) <- NULL
  }
  s$chamber <- chamber
  s$party_medians <- if (is.null(s$program)) party_medians(leg)
                     else program_medians(s$program)
  class(s) <- "summary.kestal_fit"
  s
}

print.summary.kestal_fit <- function(x, ...) {
  cat("kestal fit in ", x$dir, " (", x$dims, " dimension(s))\n", sep = "")
  if (!is.null(x$fit)) {
    cat("\nFit at the end of each pass:\n")
    keep <- intersect(c("pass", "loglik", "proportion_correct", "gmp", "apre",
                        "loglik_change", "r_previous", "weight2", "beta"), names(x$fit))
    keep <- keep[vapply(keep, function(k) any(!is.na(x$fit[[k]])), logical(1))]
    print(x$fit[keep], row.names = FALSE)
  }
  cat("\nConverged: ", if (is.null(x$converged)) "unknown (no run.json)"
      else if (is.na(x$converged)) "not tested (no tolerance)" else x$converged, "\n", sep = "")
  if (!is.null(x$program)) {
    cat("\nSummary by the program (kestal summary --csv):\n")
    print(x$program, row.names = FALSE)
  } else if (!is.null(x$party_medians)) {
    cat("\nParty medians by congress (medians of the positions):\n")
    print(x$party_medians, row.names = FALSE)
  }
  invisible(x)
}

coef.kestal_fit <- function(object, type = c("legislators", "paths", "rollcalls"), ...) {
  type <- match.arg(type)
  if (type == "legislators") {
    leg <- object$legislators
    m <- as.matrix(leg[position_columns(leg)])
    rownames(m) <- paste(leg$congress, leg$id, sep = ":")
  } else if (type == "paths") {
    p <- object$paths
    cols <- grep("^dim[12]_coef[0-3]$", names(p), value = TRUE)
    cols <- cols[vapply(cols, function(k) any(!is.na(p[[k]])), logical(1))]
    m <- as.matrix(p[cols])
    rownames(m) <- p$id
  } else {
    rc <- object$rollcalls
    cols <- intersect(c("spread1", "midpoint1", "spread2", "midpoint2"), names(rc))
    cols <- cols[vapply(cols, function(k) any(!is.na(rc[[k]])), logical(1))]
    m <- as.matrix(rc[cols])
    rownames(m) <- paste(rc$congress, rc$rollcall, sep = ":")
  }
  m
}

as.data.frame.kestal_fit <- function(x, row.names = NULL, optional = FALSE,
                                     what = c("legislators", "paths", "rollcalls", "fit"), ...) {
  x[[match.arg(what)]]
}

party_labels <- function(leg, parties) {
  if (!"party_name" %in% names(leg)) return(paste("party", parties))
  nm <- leg$party_name[match(parties, as.character(leg$party))]
  ifelse(is.na(nm) | !nzchar(nm), paste("party", parties), nm)
}

# The interval of each row: the bootstrap percentiles when bootstrap.csv
# exists, else the position +- 1.96 standard errors where they are known.
intervals <- function(x, leg, dim) {
  b <- x$bootstrap
  lo_col <- paste0("dim", dim, "_lo")
  if (!is.null(b) && all(c(lo_col, paste0("dim", dim, "_hi")) %in% names(b))) {
    at <- match(paste(leg$congress, leg$id), paste(b$congress, b$id))
    return(list(lo = b[[lo_col]][at], hi = b[[paste0("dim", dim, "_hi")]][at],
                label = "bootstrap 95% interval"))
  }
  se <- leg[[paste0("se", dim)]]
  if (is.null(se) || all(is.na(se))) return(NULL)
  pos <- leg[[paste0("dim", dim)]]
  # The program's rule (its schema): the position -+ 1.96 standard errors.
  k <- schema_rule("se_multiplier", 1.96)
  list(lo = pos - k * se, hi = pos + k * se,
       label = paste0("+-", k, " outer-product standard errors (3.5-4x the bootstrap's spread)"))
}
