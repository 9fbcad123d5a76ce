; Clipmint interface texts: Spanish
; Component.Property=Value; list items are separated by "||"; a value cannot contain "=".

[Messages]
MS_Error=Error
MS_ErrorLib=¡No se puede cargar la biblioteca!
MS_NAStr=N/D
MS_VideoWidth=Ancho del fotograma
MS_VideoHeight=Alto del fotograma
MS_Info=Información
MS_InfoCancel=¿Seguro que quiere cancelar?
MS_ReadyStr=Listo
MS_NotVideo=No es un vídeo: %1
MS_NoClip=Marque primero un inicio y un final.
MS_Progress=%1 % · %2 fotogramas
MS_Saved=Guardado %1
MS_SavedCancelled=Cancelado: %1 contiene los fotogramas escritos hasta ahora
MS_SavedDetail=%1 fotogramas, %2
MS_SizeImpossible=Un GIF de %1 x %2 píxeles es imposible (cada lado de 1 a %3); elija un tamaño menor.
MS_SizeMemory=Un GIF de %1 x %2 píxeles necesita unos %3 MiB de memoria de trabajo, más de los %4 MiB permitidos aquí (la mitad de la memoria, como mucho 4 GiB); elija un tamaño menor.
MS_SizeRarelyRead=Un GIF de %1 x %2 píxeles no se abrirá en muchos programas (más de %3 en un lado).
MS_SaveNotFile=No se puede guardar en %1: una carpeta, un dispositivo o una FIFO no es un archivo.
MS_SaveFailed=No se puede escribir %1: %2

[FrmVideoToGif]
LabelLanguage.Caption=Cambiar idioma
BtnSysMinSize.Hint=Minimizar
BtnSysClose.Hint=Cerrar
BtnOpen.Caption=Abrir
BtnSave.Caption=Guardar como GIF
BtnHelp.Caption=Ayuda
LabelVideo.Caption=Vídeo original
BtnPrvKeyFrame.Hint=Fotograma clave anterior (Izquierda)
BtnNextFrame.Hint=Fotograma siguiente (Mayús+Derecha)
BtnNextKeyFrame.Hint=Fotograma clave siguiente (Derecha)
LabelWait.Caption=Procesando...
BtnCancel.Caption=Cancelar
LabelClip.Caption=Recortar clip
BtnSetStart.Caption=Fijar inicio
BtnSetEnd.Caption=Fijar final
LabelGif.Caption=GIF
LabelGifSize.Caption=Tamaño
ComboBoxSize.Items=100 %||50 %||33 %||25 %||20 %||Personalizado
LabelGifWidth.Caption=Ancho
LabelGifHeight.Caption=Alto
RadioGroupResize.Items=Estirar||Ajustar||Recortar
LabelGifSpeed.Caption=Velocidad
ComboBoxSpeed.Items=50 %||60 %||70 %||80 %||90 %||100 %||110 %||120 %||130 %||140 %||150 %||180 %||200 %
LabelGifLoop.Caption=Repetir en bucle
CheckBoxBestQuality.Caption=Máxima calidad
LabelGifFrame.Caption=Fotogramas
ComboBoxFrameCount.Items=Vídeo original||1/2||1/3||1/4||1/5||1/6||1/7||1/8||1/9||1/10
LabelGifColor.Caption=Colores
ComboBoxColor.Items=4 colores||8 colores||16 colores||32 colores||64 colores||128 colores||256 colores
LabelGifEstimate.Format=≈ %1 · %2 fotogramas
LabelGifEstimate.HintFormat=GIF estimado: %1 bytes, %2 fotogramas de %3 × %4 píxeles, %5 s
LabelGifEstimate.WholeVideoHint=Todo el vídeo, a título informativo: marque un clip para guardarlo.
LabelGifEstimate.RefusedCaption=No se puede crear
BtnMore.Caption=Más
LabelMore.Caption=Más opciones
BtnMoreDone.Caption=Listo
LabelCropAspect.Caption=Recorte
ComboBoxCropAspect.Items=Libre||Vídeo||1:1||4:3||16:9||9:16
BtnCropReset.Caption=Sin recorte
LabelCropRect.Caption=X, Y, An, Al
CropFields.Hint=El recorte en píxeles del vídeo: izquierda, arriba, ancho, alto. Dibújelo sobre la imagen con el ratón.
PM_English.Caption=Inglés
PM_Spanish.Caption=Español
PM_German.Caption=Alemán
PM_Italian.Caption=Italiano
PM_French.Caption=Francés
PM_Chinese.Caption=Chino simplificado
PM_Japanese.Caption=Japonés
OpenDialogVideo.Filter=Archivos de vídeo|*.264;*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.DIVX;*.F4V;*.FLV;*.H264;*.H265;*.HEVC;*.M2TS;*.M2V;*.M4V;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.MTS;*.MXF;*.NSV;*.OGM;*.OGV;*.RM;*.RMVB;*.TP;*.TS;*.VOB;*.WEBM;*.WMV;*.Y4M;|Todos los archivos|*.*
SaveDialog1.Filter=Imagen GIF (*.gif)|*.gif
; Layout: every language sets it, so none inherits another one's room
BtnSave.Width=153
ComboBoxSize.Width=118
