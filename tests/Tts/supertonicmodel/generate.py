#!/usr/bin/python3
"""Writes a tiny voice model for the local neural voice's tests.

The four models have the input and output names, element types and shapes
that the pipeline uses, and simple arithmetic in place of a voice, so that
a test can tell what each stage did:

  duration        = sum(text_mask) * 0.01            (seconds per text)
  text_emb        = float(text_ids) * text_mask
  denoised_latent = noisy_latent * latent_mask * 0.5
  wav_tts         = latent transposed to [B, T, C] and flattened per text

Every model reads all of its inputs; those that do not matter enter as zero
times their sum. Opset 17, IR version 8.

Usage: generate.py <out-dir> [--base-url URL]

<out-dir> gets the layout of the provider's main folder ("onnx/" with the
models, "tts.json" and "unicode_indexer.json"; "voice_styles/" with the
voices "F1" and "M1"), "meta.json" (the metadata document with sizes and
SHA-256 digests, file addresses below URL + "/supertonic/"), and faulty
variants under "variants/": "few_samples/vocoder.onnx" (a vocoder that
returns one sample per latent frame), "short_latent/vector_estimator.onnx"
(a vector estimator that answers less than the latent), "zero_chunk/tts.json"
(base_chunk_size 0) and "bad_style/voice_styles/bad.json" (style data that
does not match its dims).
"""
import hashlib
import json
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

SAMPLE_RATE = 16000
BASE_CHUNK = 8
FACTOR = 2
LATENT_DIM = 8
TTL_DIMS = (4, 8)
DP_DIMS = (2, 4)


def save(graph, path):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)],
                              producer_name="paperloom-tests")
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, path)


def const(name, value, dtype=np.float32):
    return helper.make_node("Constant", [], [name],
                            value=numpy_helper.from_array(np.array(value, dtype=dtype), name))


def zero_of(inputs, out, nodes):
    """nodes that compute out = 0 * (sum of every input as float)."""
    parts = []
    for name, is_int in inputs:
        src = name
        if is_int:
            nodes.append(helper.make_node("Cast", [name], [name + "_f"], to=TensorProto.FLOAT))
            src = name + "_f"
        nodes.append(helper.make_node("ReduceSum", [src], [name + "_all"], keepdims=0))
        parts.append(name + "_all")
    nodes.append(helper.make_node("Sum", parts, [out + "_sum"]))
    nodes.append(const(out + "_zero_k", 0.0))
    nodes.append(helper.make_node("Mul", [out + "_sum", out + "_zero_k"], [out]))


def vi(name, dtype, shape):
    return helper.make_tensor_value_info(name, dtype, shape)


def duration_predictor(path):
    nodes = []
    zero_of([("text_ids", True), ("style_dp", False)], "unused", nodes)
    nodes += [
        const("axes", [1, 2], np.int64),
        helper.make_node("ReduceSum", ["text_mask", "axes"], ["count"], keepdims=0),
        const("scale", 0.01),
        helper.make_node("Mul", ["count", "scale"], ["scaled"]),
        helper.make_node("Add", ["scaled", "unused"], ["duration"]),
    ]
    graph = helper.make_graph(nodes, "duration_predictor",
                              [vi("text_ids", TensorProto.INT64, ["B", "L"]),
                               vi("style_dp", TensorProto.FLOAT, ["B", DP_DIMS[0], DP_DIMS[1]]),
                               vi("text_mask", TensorProto.FLOAT, ["B", 1, "L"])],
                              [vi("duration", TensorProto.FLOAT, ["B"])])
    save(graph, path)


def text_encoder(path):
    nodes = []
    zero_of([("style_ttl", False)], "unused", nodes)
    nodes += [
        helper.make_node("Cast", ["text_ids"], ["ids_f"], to=TensorProto.FLOAT),
        const("axis1", [1], np.int64),
        helper.make_node("Unsqueeze", ["ids_f", "axis1"], ["ids_3d"]),
        helper.make_node("Mul", ["ids_3d", "text_mask"], ["masked"]),
        helper.make_node("Add", ["masked", "unused"], ["text_emb"]),
    ]
    graph = helper.make_graph(nodes, "text_encoder",
                              [vi("text_ids", TensorProto.INT64, ["B", "L"]),
                               vi("style_ttl", TensorProto.FLOAT, ["B", TTL_DIMS[0], TTL_DIMS[1]]),
                               vi("text_mask", TensorProto.FLOAT, ["B", 1, "L"])],
                              [vi("text_emb", TensorProto.FLOAT, ["B", 1, "L"])])
    save(graph, path)


def vector_estimator(path):
    nodes = []
    zero_of([("text_emb", False), ("style_ttl", False), ("text_mask", False), ("total_step", False),
             ("current_step", False)], "unused", nodes)
    nodes += [
        helper.make_node("Mul", ["noisy_latent", "latent_mask"], ["masked"]),
        const("half", 0.5),
        helper.make_node("Mul", ["masked", "half"], ["halved"]),
        helper.make_node("Add", ["halved", "unused"], ["denoised_latent"]),
    ]
    graph = helper.make_graph(nodes, "vector_estimator",
                              [vi("noisy_latent", TensorProto.FLOAT, ["B", "C", "T"]),
                               vi("text_emb", TensorProto.FLOAT, ["B", 1, "L"]),
                               vi("style_ttl", TensorProto.FLOAT, ["B", TTL_DIMS[0], TTL_DIMS[1]]),
                               vi("text_mask", TensorProto.FLOAT, ["B", 1, "L"]),
                               vi("latent_mask", TensorProto.FLOAT, ["B", 1, "T"]),
                               vi("total_step", TensorProto.FLOAT, ["B"]),
                               vi("current_step", TensorProto.FLOAT, ["B"])],
                              [vi("denoised_latent", TensorProto.FLOAT, ["B", "C", "T"])])
    save(graph, path)


def short_vector_estimator(path):
    """Answers one value per latent frame instead of the whole latent."""
    nodes = []
    zero_of([("text_emb", False), ("style_ttl", False), ("text_mask", False), ("total_step", False),
             ("current_step", False), ("latent_mask", False)], "unused", nodes)
    nodes += [
        helper.make_node("ReduceMean", ["noisy_latent"], ["mean"], axes=[1], keepdims=1),
        helper.make_node("Add", ["mean", "unused"], ["denoised_latent"]),
    ]
    graph = helper.make_graph(nodes, "vector_estimator",
                              [vi("noisy_latent", TensorProto.FLOAT, ["B", "C", "T"]),
                               vi("text_emb", TensorProto.FLOAT, ["B", 1, "L"]),
                               vi("style_ttl", TensorProto.FLOAT, ["B", TTL_DIMS[0], TTL_DIMS[1]]),
                               vi("text_mask", TensorProto.FLOAT, ["B", 1, "L"]),
                               vi("latent_mask", TensorProto.FLOAT, ["B", 1, "T"]),
                               vi("total_step", TensorProto.FLOAT, ["B"]),
                               vi("current_step", TensorProto.FLOAT, ["B"])],
                              [vi("denoised_latent", TensorProto.FLOAT, ["B", 1, "T"])])
    save(graph, path)


def vocoder(path, few=False):
    if few:
        # One sample per latent frame: far fewer than the duration asks for.
        nodes = [helper.make_node("ReduceMean", ["latent"], ["wav_tts"], axes=[1], keepdims=0)]
    else:
        nodes = [helper.make_node("Transpose", ["latent"], ["frames"], perm=[0, 2, 1]),
                 const("flat", [0, -1], np.int64),
                 helper.make_node("Reshape", ["frames", "flat"], ["wav_tts"])]
    graph = helper.make_graph(nodes, "vocoder",
                              [vi("latent", TensorProto.FLOAT, ["B", "C", "T"])],
                              [vi("wav_tts", TensorProto.FLOAT, ["B", "S"])])
    save(graph, path)


def style(seed, ttl_dims=TTL_DIMS, dp_dims=DP_DIMS, ttl_count=None):
    rng = np.random.default_rng(seed)
    ttl = rng.standard_normal((1,) + ttl_dims).astype(np.float32)
    dp = rng.standard_normal((1,) + dp_dims).astype(np.float32)
    ttl_list = ttl.tolist()
    if ttl_count is not None:  # a faulty file: fewer values than the dims announce
        ttl_list[0][0] = ttl_list[0][0][:ttl_count]
    return {"style_ttl": {"dims": [1, ttl_dims[0], ttl_dims[1]], "data": ttl_list},
            "style_dp": {"dims": [1, dp_dims[0], dp_dims[1]], "data": dp.tolist()}}


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f)


def config(base_chunk=BASE_CHUNK):
    return {"ae": {"sample_rate": SAMPLE_RATE, "base_chunk_size": base_chunk},
            "ttl": {"chunk_compress_factor": FACTOR, "latent_dim": LATENT_DIM}}


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    out = args[0]
    base = "https://files.invalid"
    if "--base-url" in args:
        base = args[args.index("--base-url") + 1].rstrip("/")
    onnx_dir = os.path.join(out, "onnx")
    styles_dir = os.path.join(out, "voice_styles")
    for d in (onnx_dir, styles_dir, os.path.join(out, "variants", "few_samples"),
              os.path.join(out, "variants", "zero_chunk"), os.path.join(out, "variants", "short_latent"),
              os.path.join(out, "variants", "bad_style", "voice_styles")):
        os.makedirs(d, exist_ok=True)

    duration_predictor(os.path.join(onnx_dir, "duration_predictor.onnx"))
    text_encoder(os.path.join(onnx_dir, "text_encoder.onnx"))
    vector_estimator(os.path.join(onnx_dir, "vector_estimator.onnx"))
    vocoder(os.path.join(onnx_dir, "vocoder.onnx"))
    write_json(os.path.join(onnx_dir, "tts.json"), config())
    write_json(os.path.join(onnx_dir, "unicode_indexer.json"), list(range(256)))
    write_json(os.path.join(styles_dir, "F1.json"), style(1))
    write_json(os.path.join(styles_dir, "M1.json"), style(2))

    vocoder(os.path.join(out, "variants", "few_samples", "vocoder.onnx"), few=True)
    short_vector_estimator(os.path.join(out, "variants", "short_latent", "vector_estimator.onnx"))
    write_json(os.path.join(out, "variants", "zero_chunk", "tts.json"), config(base_chunk=0))
    write_json(os.path.join(out, "variants", "bad_style", "voice_styles", "bad.json"), style(3, ttl_count=5))

    def entry(relative):
        with open(os.path.join(out, relative), "rb") as f:
            data = f.read()
        return {"url": base + "/supertonic/" + relative, "size": len(data),
                "sha256": hashlib.sha256(data).hexdigest()}

    meta = {
        "configuration": entry("onnx/tts.json"),
        "unicode_indexer": entry("onnx/unicode_indexer.json"),
        "duration_predictor_model": entry("onnx/duration_predictor.onnx"),
        "text_encoder_model": entry("onnx/text_encoder.onnx"),
        "vector_estimator_model": entry("onnx/vector_estimator.onnx"),
        "vocoder_model": entry("onnx/vocoder.onnx"),
        "voices": [
            dict(entry("voice_styles/F1.json"), identifier="F1", name="Test voice F1",
                 gender="female", language="en"),
            dict(entry("voice_styles/M1.json"), identifier="M1", name="Test voice M1",
                 gender="male", language="en"),
        ],
    }
    write_json(os.path.join(out, "meta.json"), meta)
    return 0


if __name__ == "__main__":
    sys.exit(main())
